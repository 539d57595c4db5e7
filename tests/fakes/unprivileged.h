// Permission checks as a plain user meets them. Tests run as root in CI, and
// root may write every file: there the guard takes nobody's effective user
// and group for its life, and the saved ids bring root's back after. For
// anyone else it changes nothing.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

class Unprivileged {
public:
    static constexpr uid_t kNobody = 65534;

    Unprivileged() {
        if (!asRoot_) return;
        groups_.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
        groups_.resize(static_cast<std::size_t>(getgroups(static_cast<int>(groups_.size()), groups_.data())));
        dropped_ = setgroups(0, nullptr) == 0 && setegid(kNobody) == 0 && seteuid(kNobody) == 0;
        if (!dropped_) Restore();
    }
    ~Unprivileged() {
        if (dropped_) Restore();
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // False when root could not give up its privileges.
    bool Active() const { return !asRoot_ || dropped_; }

    // Gives path to the user that a guard acts as, so that its mode bits decide.
    static bool GiveAway(const std::filesystem::path& path) {
        return geteuid() != 0 || chown(path.c_str(), kNobody, kNobody) == 0;
    }

private:
    void Restore() {
        seteuid(0);
        setegid(egid_);
        setgroups(groups_.size(), groups_.data());
    }

    const bool asRoot_ = geteuid() == 0;
    const gid_t egid_ = getegid();
    bool dropped_ = false;
    std::vector<gid_t> groups_;
};
