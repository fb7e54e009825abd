#pragma once
// Two users on one machine, for the cases where one user's files meet
// another's (a shared folder such as /tmp): a user made for one test and
// removed after it, and a program run as that user.
//
// Making users needs the superuser (the tests run as root in CI); without
// it `ok()` is false and the test says it was skipped.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace zent_test {

class TestUser {
public:
    // `tag`: a few letters telling the users of one test apart ("a", "b").
    explicit TestUser(const std::string& tag)
    {
        if (::geteuid() != 0) return;
        static std::atomic<int> serial{0};
        name_ = "zt" + tag + std::to_string(::getpid()) + "x" + std::to_string(serial++);
        const std::string command = "useradd --system --no-create-home --user-group --shell /usr/sbin/nologin " +
                                    name_ + " >/dev/null 2>&1";
        if (!Retried(command)) {
            name_.clear();
            return;
        }
        const struct passwd* pw = ::getpwnam(name_.c_str());
        if (!pw) {
            Remove();
            return;
        }
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
    }
    ~TestUser() { Remove(); }
    TestUser(const TestUser&) = delete;
    TestUser& operator=(const TestUser&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    // Gives a file (or a link itself) to this user.
    bool Own(const std::string& path) const { return ::lchown(path.c_str(), uid_, gid_) == 0; }

    // Runs `argv` as this user (no other groups) with `env` added to the
    // environment; its standard output and error go to `output`. The exit
    // code, or -1 when it did not end normally.
    int Run(const std::vector<std::string>& argv, std::string& output, const std::vector<std::string>& env = {}) const
    {
        output.clear();
        int pipeFds[2];
        if (argv.empty() || ::pipe(pipeFds) != 0) return -1;
        const pid_t pid = ::fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::dup2(pipeFds[1], 2);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0) ::_exit(126);
            if (::chdir("/") != 0) ::_exit(126);
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
            if (n > 0) output.append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR) break;
        }
        ::close(pipeFds[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    void Remove()
    {
        if (name_.empty()) return;
        const std::string command = "userdel " + name_ + " >/dev/null 2>&1";
        if (!Retried(command)) { /* left for the machine's owner; nothing of the test depends on it */ }
        name_.clear();
    }

    // useradd and userdel give up when another test holds the password
    // files' lock at that moment (tests run in parallel): tried again.
    static bool Retried(const std::string& command)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (std::system(command.c_str()) == 0) return true;
            ::usleep(200000);
        }
        return false;
    }

    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace zent_test
