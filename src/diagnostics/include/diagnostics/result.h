// What became of something asked for: done, refused before anything was
// tried, or failed on the way; with the reason for the two last, in words a
// user reads. One type for the channel, the session and the tools.
#pragma once

#include <string>
#include <utility>

class Result {
public:
    enum class Kind { Done, Refused, Failed };

    static Result Ok() { return Result(Kind::Done, {}); }
    static Result Refusal(std::string why) { return Result(Kind::Refused, std::move(why)); }
    static Result Failure(std::string why) { return Result(Kind::Failed, std::move(why)); }

    Kind kind() const { return kind_; }
    bool ok() const { return kind_ == Kind::Done; }
    bool refused() const { return kind_ == Kind::Refused; }
    bool failed() const { return kind_ == Kind::Failed; }
    const std::string& reason() const { return reason_; }

private:
    Result(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
    Kind kind_;
    std::string reason_;
};
