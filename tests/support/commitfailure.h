#pragma once

#include <QByteArray>

// While it lives, a saved file of the given name (in any folder) cannot be put in place once
// the first `spared` saves of it have been: QSaveFile commits by renaming or linking its
// temporary file onto the name, and both fail, as on Windows when another program holds the
// file open. Tests run as root, so permissions cannot make that fail. The test program must
// export its symbols (ENABLE_EXPORTS) so that Qt's calls land in this file's stand-ins for the
// C library's rename and linkat. Several may live at once, for different names.
class CommitFailure
{
public:
    explicit CommitFailure(const QByteArray &fileName, int spared = 0);
    ~CommitFailure();
    CommitFailure(const CommitFailure &) = delete;
    CommitFailure &operator=(const CommitFailure &) = delete;

    // Commits of the name that failed so far.
    int failures() const { return failed; }

    // Whether putting a file at target must fail now (counted as a failure), and a file put
    // there (counted as a save while some are spared).
    bool blocks(const char *target);
    void placed(const char *target);

private:
    bool isNamed(const char *target) const;

    QByteArray name;
    int spared = 0;
    int failed = 0;
};
