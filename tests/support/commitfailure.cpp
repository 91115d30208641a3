/*
 * Replaces the C library's rename and linkat for the test program, so that while a CommitFailure
 * lives, putting a file of its name in place fails with EACCES. Each live object adds itself to
 * one shared list. Both replacements first ask every object whether the target is blocked. After a
 * successful real call they tell every object that a file was placed, which counts down that
 * object's spared saves.
 */
#include "commitfailure.h"

#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QList<CommitFailure *> &active()
{
    // Built on first use, so it exists before any object's constructor appends to it.
    static QList<CommitFailure *> failures;
    return failures;
}

bool blocked(const char *target)
{
    for (CommitFailure *failure : std::as_const(active())) {
        if (failure->blocks(target)) {
            // errno is set as a refused real call would set it. The first blocking object ends the
            // search, so only it counts the failure.
            errno = EACCES;
            return true;
        }
    }
    return false;
}

int placed(const char *target, int result)
{
    // Only a successful call (0) counts against spared saves; a failed one leaves every count as
    // it was.
    if (result == 0) {
        for (CommitFailure *failure : std::as_const(active()))
            failure->placed(target);
    }
    return result;
}

} // namespace

CommitFailure::CommitFailure(const QByteArray &fileName, int sparedSaves)
    : name(fileName), spared(sparedSaves)
{
    active().append(this);
}

CommitFailure::~CommitFailure()
{
    active().removeOne(this);
}

bool CommitFailure::isNamed(const char *target) const
{
    if (!target)
        return false;
    // Only the last path component is compared: "/tmp/a/settings.json" matches the name
    // "settings.json" in any folder.
    const char *slash = std::strrchr(target, '/');
    return name == QByteArray(slash ? slash + 1 : target);
}

bool CommitFailure::blocks(const char *target)
{
    // With spared 1, the first commit passes and placed() lowers spared to 0; the second commit is
    // then blocked and counted in failed.
    if (spared > 0 || !isNamed(target))
        return false;
    ++failed;
    return true;
}

void CommitFailure::placed(const char *target)
{
    if (spared > 0 && isNamed(target))
        --spared;
}

// Qt replaces an existing file by renaming the temporary one over it.
extern "C" int rename(const char *from, const char *to) noexcept
{
    if (blocked(to))
        return -1;
    // renameat with AT_FDCWD does the real rename, because calling rename here would land in this
    // function again.
    return placed(to, renameat(AT_FDCWD, from, AT_FDCWD, to));
}

// Qt gives a new file its name by linking its unnamed temporary file to it.
extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to,
                      int flags) noexcept
{
    if (blocked(to))
        return -1;
    // The raw system call does the real link, because the library's linkat is the symbol this
    // function replaces.
    return placed(to, static_cast<int>(syscall(SYS_linkat, fromFolder, from, toFolder, to, flags)));
}
