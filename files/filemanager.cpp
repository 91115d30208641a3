#include "filemanager.h"

// The class only groups the file formats; it holds nothing.
FileManager::FileManager() {}

FileManager::~FileManager() {}
