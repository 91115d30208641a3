// Stand-in for the chip maker's programming library, for tests. It behaves as a USB DFU boot
// loader would, seen through the library: it lists devices only for the boot loader's ids, hands
// out real 224-byte records, connects only to a listed index, writes downloaded files into a
// simulated flash and reports through the display callbacks on the caller's thread. Every call is
// logged with its thread, and tests script failures, progress and log lines through
// the control exports (standin_control.h).

#include "cubeprogrammer_dynload_win.h"
#include "standin_control.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Built in its own folder with no search path of its own: it loads only when the binding finds
// this dependency beside it.
extern "C" int standin_dependency_marker();

namespace {

// getDfuDeviceList compares against these ids; any other pair lists no devices.
constexpr int dfuProductId = 0xDF11;
constexpr int dfuVendorId = 0x0483;
// The simulated flash spans 1 MiB from this base; downloadFile and standin_read_flash reject
// ranges outside it.
constexpr uint32_t flashBase = 0x08000000;
constexpr uint32_t flashSize = 1024 * 1024;
// What the flash holds before this session erased or wrote it: neither erased (FF) nor zero.
constexpr uint8_t oldContentByte = 0x5A;
constexpr uint8_t erasedByte = 0xFF;

// Negative results of the library-shaped exports; 0 means the call did its work.
constexpr int noSuchDevice = -2;
constexpr int fileError = -3;
constexpr int outOfRange = -4;
constexpr int notConnected = -5;

constexpr int logInfo = 1;
// With an empty script, steps 0 to 3 of 37 units report 0, 12, 24 and 37, by integer division.
constexpr int defaultUnits = 37;
constexpr int defaultSteps = 3;
constexpr const char *stateFileVariable = "KESTIL_STANDIN_STATE_FILE";

// One step of what downloadFile reports: text is used only by Log, done and total only by
// Progress.
struct ScriptStep
{
    int delayMs = 0;
    enum Kind { Progress, Log, Wait } kind = Progress;
    std::string text;
    int done = 0;
    int total = 0;
};

// Calls of the named export numbered from through to (1-based, per export) return code instead of
// doing their work.
struct FailRule
{
    std::string name;
    long from = 0;
    long to = 0;
    int code = 0;
};

// All of the library's state, guarded by mutex; gate wakes a blocked call or a Wait step once
// released is true.
struct State
{
    std::mutex mutex;
    std::condition_variable gate;
    std::vector<std::string> devices;
    std::vector<uint8_t> flash = std::vector<uint8_t>(flashSize, oldContentByte);
    bool connected = false;
    std::string connectedIndex;
    // True when the connected index came only from the state file, so execute must rewrite that
    // file.
    bool connectedFromStateFile = false;
    std::string lastConnectIndex;
    uint32_t executedAddress = 0;
    // The one list last handed out; openLists counts lists not freed through deleteInterfaceList.
    DfuDeviceEntry *list = nullptr;
    int openLists = 0;
    std::vector<std::string> downloadedPaths;
    std::vector<std::string> callLog;
    // standin_reset never clears these counts, so the failure rules are placed relative to the
    // current count.
    std::map<std::string, long> callCounts;
    std::vector<FailRule> failRules;
    std::string blockName;
    bool blocked = false;
    bool released = false;
    std::vector<ScriptStep> script;
    DisplayCallbacks callbacks{};
    std::string loadersPath;
};

State &state()
{
    static State *s = new State; // outlives every caller, also at process exit
    return *s;
}

uint64_t threadTag()
{
    // A hash of the thread id, so a thread keeps one tag for the run and tests can compare it with
    // standin_thread_tag.
    return static_cast<uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

// Logs the call, waits at the gate when this call is the blocked one, and returns the scripted
// failure code for it (0 when it should do its work).
int enter(const char *name)
{
    State &s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.callLog.push_back(std::string(name) + " " + std::to_string(threadTag()));
    // The count rises before the block and failure checks, so a blocked or failing call still
    // takes its number.
    const long callNo = ++s.callCounts[name];
    if (s.blockName == name) {
        // Clearing the name blocks only this one call; the next call of the same export passes
        // through.
        s.blockName.clear();
        s.blocked = true;
        s.released = false;
        // Waiting lets go of the mutex, so the control exports can run; standin_release or
        // standin_reset wakes it.
        s.gate.wait(lock, [&s] { return s.released; });
        s.blocked = false;
    }
    // The first matching rule in the order added gives the code; a later overlapping rule has no
    // effect on that call.
    for (const FailRule &rule : s.failRules) {
        if (rule.name == name && callNo >= rule.from && callNo <= rule.to)
            return rule.code;
    }
    return 0;
}

std::string stateFilePath()
{
    const char *path = std::getenv(stateFileVariable);
    return path ? std::string(path) : std::string();
}

std::vector<std::string> readStateFile()
{
    std::vector<std::string> lines;
    const std::string path = stateFilePath();
    // No variable gives no lines, and a file that cannot be opened also gives none.
    if (path.empty())
        return lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string stateFileDevice()
{
    for (const std::string &line : readStateFile()) {
        // The first "dfu=" line with a non-empty index wins; a bare "dfu=" line is skipped.
        if (line.rfind("dfu=", 0) == 0 && line.size() > 4)
            return line.substr(4);
    }
    return {};
}

// The board left DFU mode to run what was written: the simulated MIDI device reads this.
void markExecutedInStateFile(uint32_t address)
{
    const std::string path = stateFilePath();
    if (path.empty())
        return;
    std::vector<std::string> kept;
    // Every "dfu=" line and any earlier "executed=" line go, so the file ends with one executed
    // line and lists no device.
    for (const std::string &line : readStateFile()) {
        if (line.rfind("dfu=", 0) != 0 && line.rfind("executed=", 0) != 0)
            kept.push_back(line);
    }
    std::ostringstream text;
    // Hex without leading zeros: address 0x08000000 is written as "executed=0x8000000".
    text << std::hex << address;
    kept.push_back("executed=0x" + text.str());
    const std::string temp = path + ".tmp";
    {
        // The inner block closes the stream before the rename, so every line is flushed into the
        // file that is renamed.
        std::ofstream out(temp, std::ios::trunc);
        for (const std::string &line : kept)
            out << line << '\n';
    }
    std::rename(temp.c_str(), path.c_str());
}

std::vector<std::string> presentDevices(const State &s)
{
    // Listed devices come first, then the state file's: devices "1,2" with "dfu=3" give 1, 2, 3.
    // An index in both appears twice.
    std::vector<std::string> present = s.devices;
    const std::string fromFile = stateFileDevice();
    if (!fromFile.empty())
        present.push_back(fromFile);
    return present;
}

std::string toUtf8(const char16_t *text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t *p = text; *p; ++p) {
        uint32_t c = *p;
        // A high surrogate followed by a low one forms one code point: 0xD83D, 0xDE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600. A lone surrogate is encoded as it stands.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        // One to four bytes by range: below 0x80 one byte, below 0x800 two, below 0x10000 three,
        // else four.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string toUtf16(const std::string &latin)
{
    // Each byte widens to one UTF-16 unit, which matches only for ASCII or Latin-1 text; a
    // two-byte UTF-8 letter becomes two units.
    return std::u16string(latin.begin(), latin.end());
}

DisplayCallbacks callbacks()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A copy is returned so the callbacks run without the mutex held; a callback entering an
    // export would otherwise wait on the same lock.
    return s.callbacks;
}

void sendLog(const std::string &text)
{
    const DisplayCallbacks cb = callbacks();
    if (cb.logMessage)
        cb.logMessage(logInfo, toUtf16(text).c_str());
}

void sendProgress(int done, int total)
{
    const DisplayCallbacks cb = callbacks();
    if (cb.loadBar)
        cb.loadBar(done, total);
}

void runDownloadScript()
{
    std::vector<ScriptStep> script;
    {
        State &s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The script is copied under the lock and run unlocked, so a change during a download
        // affects only the next one.
        script = s.script;
    }
    const DisplayCallbacks cb = callbacks();
    // The progress bar is started once before any progress or log step.
    if (cb.initProgressBar)
        cb.initProgressBar();
    if (script.empty()) {
        for (int step = 0; step <= defaultSteps; ++step)
            sendProgress(defaultUnits * step / defaultSteps, defaultUnits);
        return;
    }
    for (const ScriptStep &step : script) {
        if (step.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
        if (step.kind == ScriptStep::Log) {
            sendLog(step.text);
        } else if (step.kind == ScriptStep::Wait) {
            State &s = state();
            std::unique_lock<std::mutex> lock(s.mutex);
            // A Wait step uses the same gate and blocked flag as standin_block_call, so
            // standin_is_blocked reports it and standin_release resumes it.
            s.blocked = true;
            s.released = false;
            s.gate.wait(lock, [&s] { return s.released; });
            s.blocked = false;
        } else {
            sendProgress(step.done, step.total);
        }
    }
}

int copyOut(const std::string &text, char *out, int size)
{
    if (out && size > 0) {
        // At most size-1 bytes plus a terminator are copied, and the full length is returned: a
        // caller can pass size 0, then ask again with length+1.
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return static_cast<int>(text.size());
}

} // namespace

extern "C" {

// ---- the library's exports ----

int getDfuDeviceList(DfuDeviceEntry **list, int productId, int vendorId)
{
    if (const int code = enter("getDfuDeviceList"))
        return code;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.list) { // the caller forgot deleteInterfaceList; the old list goes now
        std::free(s.list);
        s.list = nullptr;
    }
    if (list)
        *list = nullptr;
    // Other ids give 0 devices with *list null, and no list is counted as open.
    if (productId != dfuProductId || vendorId != dfuVendorId)
        return 0;
    const std::vector<std::string> present = presentDevices(s);
    if (present.empty() || !list)
        return 0;
    // An index longer than usbIndex is cut to the field's size; calloc leaves shorter ones
    // zero-terminated.
    s.list = static_cast<DfuDeviceEntry *>(std::calloc(present.size(), sizeof(DfuDeviceEntry)));
    for (size_t i = 0; i < present.size(); ++i) {
        std::memset(s.list[i].notRead, 0xEE, sizeof(s.list[i].notRead));
        std::memcpy(s.list[i].usbIndex, present[i].data(),
                    std::min(present[i].size(), sizeof(s.list[i].usbIndex)));
    }
    // A list replaced at the top is freed without lowering this count, so tests still see it as
    // not freed.
    ++s.openLists;
    *list = s.list;
    return static_cast<int>(present.size());
}

void deleteInterfaceList()
{
    enter("deleteInterfaceList");
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.list) {
        std::free(s.list);
        s.list = nullptr;
        --s.openLists;
    }
}

int connectDfuBootloader(char *usbIndex)
{
    const int code = enter("connectDfuBootloader");
    State &s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The attempted index is recorded before the failure check, so even a scripted failure
        // shows in standin_last_connect_index.
        s.lastConnectIndex = usbIndex ? usbIndex : "";
        if (code)
            return code;
        const std::vector<std::string> present = presentDevices(s);
        if (!usbIndex ||
            std::find(present.begin(), present.end(), s.lastConnectIndex) == present.end())
            return noSuchDevice;
        s.connected = true;
        s.connectedIndex = s.lastConnectIndex;
        // An index present both among the set devices and in the state file counts as set, and
        // execute then leaves the file alone.
        s.connectedFromStateFile =
            std::find(s.devices.begin(), s.devices.end(), s.connectedIndex) == s.devices.end();
    }
    // Sent after the lock is released, because sendLog takes the mutex itself.
    sendLog("DFU connection established");
    return 0;
}

#ifndef STANDIN_WITHOUT_MASS_ERASE
int massErase(char *)
{
    if (const int code = enter("massErase"))
        return code;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.connected)
        return notConnected;
    // Erasing fills the whole flash with FF, whatever the argument names.
    std::fill(s.flash.begin(), s.flash.end(), erasedByte);
    return 0;
}
#endif

void disconnect()
{
    enter("disconnect");
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.connected = false;
}

int downloadFile(const char16_t *filePath, uint32_t address, uint32_t, uint32_t, const char16_t *)
{
    const int code = enter("downloadFile");
    const std::string path = toUtf8(filePath);
    State &s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The path is recorded before the failure and connection checks, so a refused download
        // still shows in standin_downloaded_paths.
        s.downloadedPaths.push_back(path);
        if (code)
            return code;
        if (!s.connected)
            return notConnected;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fileError;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // Written so nothing wraps: at 0x080FFFFF the offset is 0xFFFFF, room is 1 byte, so 2 bytes
    // give outOfRange.
    if (address < flashBase || address - flashBase > flashSize ||
        bytes.size() > flashSize - (address - flashBase))
        return outOfRange;
    // Reporting runs before the write and unlocked, so a Wait step holds the download with the
    // flash still unchanged.
    runDownloadScript();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::copy(bytes.begin(), bytes.end(), s.flash.begin() + (address - flashBase));
    return 0;
}

int execute(uint32_t address)
{
    if (const int code = enter("execute"))
        return code;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.connected)
        return notConnected;
    s.executedAddress = address;
    // Running firmware ends the connection; a later download needs a new connect.
    s.connected = false;
    // The board leaves DFU mode to run its firmware, so it is no longer listed.
    s.devices.erase(std::remove(s.devices.begin(), s.devices.end(), s.connectedIndex),
                    s.devices.end());
    // Only a device from the state file changes that file; a set device is just dropped from the
    // list above.
    if (s.connectedFromStateFile)
        markExecutedInStateFile(address);
    return 0;
}

void setLoadersPath(const char *path)
{
    enter("setLoadersPath");
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loadersPath = path ? path : ""; // the caller's text lives only during the call
}

void setDisplayCallbacks(DisplayCallbacks c)
{
    enter("setDisplayCallbacks");
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Stored by value; sendLog and sendProgress call them on the thread calling
    // connectDfuBootloader or downloadFile.
    s.callbacks = c;
}

// ---- control exports for tests ----

void standin_reset()
{
    (void)standin_dependency_marker();
    // Call counts, open lists, callbacks and the loaders path survive; setting released and
    // notifying wakes any waiting call so it finishes.
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.devices.clear();
    std::fill(s.flash.begin(), s.flash.end(), oldContentByte);
    s.connected = false;
    s.connectedIndex.clear();
    s.lastConnectIndex.clear();
    s.executedAddress = 0;
    s.downloadedPaths.clear();
    s.callLog.clear();
    s.failRules.clear();
    s.blockName.clear();
    s.released = true;
    s.gate.notify_all();
    s.script.clear();
}

void standin_set_devices(const char *indices)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.devices.clear();
    std::istringstream in(indices ? indices : "");
    // Empty items are skipped: "1,,2" gives two devices.
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty())
            s.devices.push_back(item);
    }
}

void standin_fail_call(const char *name, int nth, int code)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const long done = s.callCounts[name];
    // Rules count from the calls so far: after 3 calls, nth 2 fails call 5 only, and nth 0 fails
    // call 4 and every later one.
    if (nth <= 0)
        s.failRules.push_back({name, done + 1, LONG_MAX, code});
    else
        s.failRules.push_back({name, done + nth, done + nth, code});
}

void standin_fail_first(const char *name, int count, int code)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const long done = s.callCounts[name];
    // A count of 0 or less gives from above to, a rule that never matches.
    s.failRules.push_back({name, done + 1, done + count, code});
}

void standin_block_call(const char *name)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only the name is set; the wait starts when that export is next entered.
    s.blockName = name;
    s.released = false;
}

void standin_release()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.released = true;
    s.gate.notify_all();
}

int standin_is_blocked()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.blocked ? 1 : 0;
}

void standin_script_clear()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.script.clear();
}

void standin_script_progress(int delayMs, int done, int total)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.script.push_back({delayMs, ScriptStep::Progress, {}, done, total});
}

void standin_script_log(int delayMs, const char *text)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.script.push_back({delayMs, ScriptStep::Log, text ? text : "", 0, 0});
}

void standin_script_wait()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.script.push_back({0, ScriptStep::Wait, {}, 0, 0});
}

int standin_read_flash(uint32_t address, uint8_t *out, uint32_t size)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Same range check as downloadFile; out must hold size bytes.
    if (address < flashBase || address - flashBase > flashSize ||
        size > flashSize - (address - flashBase))
        return 0;
    std::copy_n(s.flash.begin() + (address - flashBase), size, out);
    return 1;
}

uint8_t standin_old_content()
{
    // Lets tests tell flash never written or erased from erased flash (FF).
    return oldContentByte;
}

uint32_t standin_executed_address()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.executedAddress;
}

int standin_last_connect_index(char *out, int size)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return copyOut(s.lastConnectIndex, out, size);
}

int standin_open_lists()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.openLists;
}

int standin_downloaded_paths(char *out, int size)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string text;
    for (const std::string &path : s.downloadedPaths)
        text += path + "\n";
    return copyOut(text, out, size);
}

int standin_call_log(char *out, int size)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string text;
    for (const std::string &line : s.callLog)
        text += line + "\n";
    return copyOut(text, out, size);
}

uint64_t standin_thread_tag()
{
    // The same hash the call log uses, so a test can find its own thread's lines.
    return threadTag();
}

int standin_loaders_path(char *out, int size)
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return copyOut(s.loadersPath, out, size);
}
}
