// Real failures on real files. Each save runs in a forked child that first takes away what
// the save needs (its rights, room in the file, free descriptors), so the test process keeps
// its own; the child sends back what the user saw and the dialog's state through a pipe.

#include "SaveDoubles.h"
#include "SaveFlow.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

// The child's exit codes when it could not set up what the test asked for.
constexpr int kCannotDropPrivileges = 3;
constexpr int kCannotSetLimit = 4;
constexpr int kCannotReport = 5;
// The nobody user and group of Debian.
constexpr uid_t kNobody = 65534;

struct SaveReport {
    QStringList messages;
    QString fileName;
    int openBefore = -1;
    int openAfter = -1;
};

int openDescriptorCount() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(dir);
    return count;
}

bool writeAllTo(int fd, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

struct ChildOutcome {
    bool exited = false;
    int exitCode = -1;
    SaveReport report;
};

// Forks; the child runs restrict (which ends the child with its own code when it fails),
// then clicks the button with the dialog confirming chosen, and reports.
ChildOutcome saveInChild(SaveButton button, const QString& chosen,
                         const std::function<void()>& restrict) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        rlimit descriptors{};
        getrlimit(RLIMIT_NOFILE, &descriptors);
        const int openBefore = openDescriptorCount();
        restrict();
        ScriptedSaveDialog dialog;
        RecordedMessages messages;
        image::SaveFlow flow(dialog, messages);
        dialog.answer(chosen);
        clickSave(flow, button, seededImage(2955));
        // Counting needs a descriptor of its own.
        setrlimit(RLIMIT_NOFILE, &descriptors);
        const int openAfter = openDescriptorCount();

        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << messages.seen() << dialog.FileName << openBefore << openAfter;
        _exit(writeAllTo(pipeEnds[1], bytes) ? 0 : kCannotReport);
    }
    ::close(pipeEnds[1]);
    ChildOutcome outcome;
    if (pid < 0) {
        ::close(pipeEnds[0]);
        ADD_FAILURE() << "fork failed";
        return outcome;
    }
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exited = WIFEXITED(status);
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
    QDataStream in(bytes);
    in >> outcome.report.messages >> outcome.report.fileName >> outcome.report.openBefore >>
        outcome.report.openAfter;
    return outcome;
}

void limitFileSize(rlim_t bytes) {
    // Past the limit the system would kill the process; ignored, the write fails instead.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        _exit(kCannotSetLimit);
}

void dropPrivileges() {
    // Root writes anywhere; as nobody the folder's permissions apply.
    if (geteuid() != 0)
        return;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 ||
        geteuid() != kNobody)
        _exit(kCannotDropPrivileges);
}

void useUpDescriptors() {
    // The lowest free descriptor is the one the next creation would get: make it one too many.
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    if (lowestFree < 0)
        _exit(kCannotSetLimit);
    ::close(lowestFree);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Only the soft limit, so that the child can count its descriptors again afterwards.
    limit.rlim_cur = static_cast<rlim_t>(lowestFree);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        _exit(kCannotSetLimit);
}

} // namespace

class SaveFailure : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Reachable by the unprivileged child.
        ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadGroup |
                                                            QFile::ExeGroup | QFile::ReadOther |
                                                            QFile::ExeOther));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    static void expectCleanChild(const ChildOutcome& outcome) {
        ASSERT_TRUE(outcome.exited);
        ASSERT_EQ(outcome.exitCode, 0) << "3: privileges not dropped, 4: limit not set, "
                                          "5: no report";
        // Whatever failed, the save left no descriptor open.
        EXPECT_GE(outcome.report.openBefore, 0);
        EXPECT_EQ(outcome.report.openAfter, outcome.report.openBefore);
    }

    QTemporaryDir m_dir;
};

// The creation itself fails: what each button shows, with the system's text for CSV.
struct RefusedCreation {
    const char* name;
    const char* folder;
    void (*restrict)();
    const char* byteFormText;
    const char* systemText;
};

const RefusedCreation kNoWritePermission{"noWritePermission", "locked", dropPrivileges,
                                         "File access denied", "Permission denied"};
const RefusedCreation kNoFreeDescriptor{"noFreeDescriptor", ".", useUpDescriptors,
                                        "Too many open files", "Too many open files"};

class CreationRefused
    : public SaveFailure,
      public testing::WithParamInterface<std::tuple<SaveButton, RefusedCreation>> {};

TEST_P(CreationRefused, showsTheButtonsTextLeavesNoFileAndKeepsTheNameOnlyForCsv) {
    const auto [button, refusal] = GetParam();
    // A folder only root could write to.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("locked"));
    ASSERT_TRUE(QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner |
                                                          QFile::ReadGroup | QFile::ExeGroup |
                                                          QFile::ReadOther | QFile::ExeOther));
    const QString chosen = QDir::cleanPath(path(refusal.folder) + "/eeprom." + extensionOf(button));
    const ChildOutcome outcome = saveInChild(button, chosen, refusal.restrict);
    expectCleanChild(outcome);

    const bool isCsv = button == SaveButton::Csv;
    const QString expected =
        isCsv ? "error: Cannot create file \"" + chosen + "\". " + refusal.systemText + "."
              : QStringLiteral("error: %1.").arg(refusal.byteFormText);
    EXPECT_EQ(outcome.report.messages, QStringList{expected});
    EXPECT_FALSE(QFileInfo::exists(chosen));
    // BIN and HEX clear the name after any write attempt, CSV only after a save.
    EXPECT_EQ(outcome.report.fileName, isCsv ? chosen : QString());
}

INSTANTIATE_TEST_SUITE_P(Refusals, CreationRefused,
                         testing::Combine(testing::Values(SaveButton::Bin, SaveButton::Hex,
                                                          SaveButton::Csv),
                                          testing::Values(kNoWritePermission, kNoFreeDescriptor)),
                         [](const testing::TestParamInfo<CreationRefused::ParamType>& test) {
                             return extensionOf(std::get<0>(test.param)).toStdString() + "_" +
                                    std::get<1>(test.param).name;
                         });

// A file-size limit cuts the write short: what the user sees, and that nothing cut off stays on
// the disk to be taken for a backup later.
struct CutShortCase {
    SaveButton button;
    rlim_t limit;
    const char* message;
    bool fileNameCleared;
};

void PrintTo(const CutShortCase& c, std::ostream* out) {
    *out << c.button << " limited to " << c.limit;
}

class WriteCutShort : public SaveFailure, public testing::WithParamInterface<CutShortCase> {};

TEST_P(WriteCutShort, removesWhatReachedTheFileAndSaysSo) {
    const CutShortCase& c = GetParam();
    const QString chosen = path("eeprom." + extensionOf(c.button));
    const ChildOutcome outcome = saveInChild(c.button, chosen, [&] { limitFileSize(c.limit); });
    expectCleanChild(outcome);

    EXPECT_EQ(outcome.report.messages,
              QStringList{QString::fromUtf8(c.message) +
                          QStringLiteral(" The incomplete file was removed.")});
    EXPECT_FALSE(QFileInfo::exists(chosen));
    EXPECT_EQ(outcome.report.fileName, c.fileNameCleared ? QString() : chosen);
}

INSTANTIATE_TEST_SUITE_P(
    FileSizeLimits, WriteCutShort,
    testing::Values(
        // The one BIN write request takes 1000 bytes and reports no error.
        CutShortCase{SaveButton::Bin, 1000, "info: Writing data error...", true},
        // No room at all: the write itself fails (EFBIG).
        CutShortCase{SaveButton::Bin, 0, "error: I/O error 27.", true},
        // HEX writes on after a short count, and the next request fails.
        CutShortCase{SaveButton::Hex, 1000, "error: I/O error 27.", true},
        CutShortCase{SaveButton::Hex, 0, "error: I/O error 27.", true},
        CutShortCase{SaveButton::Csv, 1000, "error: Stream write error: File too large.", false},
        // Even the byte-order mark does not fit.
        CutShortCase{SaveButton::Csv, 2, "error: Stream write error: File too large.", false}));
