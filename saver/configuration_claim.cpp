// One configuration window per user (see configuration_claim.h).
#include "saver/configuration_claim.h"

namespace mv {

const char* const kConfigurationWindowNotFoundMessage = "Mirvane's configuration window is already open,\r\n"
                                                        "but it could not be brought forward (it may be on another display).\r\n"
                                                        "Close it first, then open the configuration window again.";

ConfigurationStart ClaimOrRaiseConfigurationWindow(ConfigurationClaimServices& services, ClaimPatience patience)
{
    for (int attempt = 1;; ++attempt) {
        // Asked again on every try: a first start that ended (or was killed)
        // while this one waited has let the claim go, and this one runs.
        switch (services.ClaimConfigurationWindow()) {
        case ConfigurationClaimServices::Claim::Taken:
            return ConfigurationStart::Run;
        case ConfigurationClaimServices::Claim::Unavailable:
            return ConfigurationStart::RunWithoutSaving;
        case ConfigurationClaimServices::Claim::HeldElsewhere:
            break;
        }
        if (services.RaiseConfigurationWindow()) return ConfigurationStart::RaisedFirst;
        if (attempt >= patience.Tries) return ConfigurationStart::FirstNotFound;
        services.Pause(patience.PauseMs);
    }
}

namespace {

// Why the facts allow no lock; empty when the opened file may be locked.
std::string WhyNoLock(const LockFileFacts& facts)
{
    switch (facts.What) {
    case LockFileFacts::Kind::Folder:
        return "it is a folder";
    case LockFileFacts::Kind::Link:
        return "it is a symbolic link";
    case LockFileFacts::Kind::Pipe:
        return "it is a pipe";
    case LockFileFacts::Kind::Other:
        return "it is not a plain file";
    case LockFileFacts::Kind::NoFolder:
        return "no settings folder can be made";
    case LockFileFacts::Kind::Missing:
        return "it cannot be made";
    case LockFileFacts::Kind::RegularFile:
        break;
    }
    if (!facts.OwnedByUser) return "it belongs to another user";
    if (!facts.Opened) return "it cannot be opened for writing";
    return {};
}

// In short lines: a message box shows it as it is, without wrapping.
std::string ProblemText(const std::string& path, const std::string& why)
{
    const std::string lock = path.empty() ? std::string("a file in its settings folder") : path;
    return "Mirvane cannot lock " + lock + "\r\nto make sure that this is its only configuration window: " + why
        + ".\r\nThis window saves nothing until the lock can be made:\r\nput right what is in the way, then open the "
          "configuration window again.";
}

} // namespace

LockFileClaim ClaimLockFile(LockFileServices& files)
{
    using Claim = ConfigurationClaimServices::Claim;
    const LockFileFacts facts = files.OpenLockFile();
    if (const std::string why = WhyNoLock(facts); !why.empty()) {
        if (facts.Opened) files.CloseLockFile();
        return { Claim::Unavailable, ProblemText(files.LockFilePath(), why) };
    }
    switch (files.LockOpenedFile()) {
    case LockFileServices::Lock::Taken:
        return { Claim::Taken, {} };
    case LockFileServices::Lock::HeldElsewhere:
        files.CloseLockFile();
        return { Claim::HeldElsewhere, {} };
    case LockFileServices::Lock::Failed:
        break;
    }
    files.CloseLockFile();
    return { Claim::Unavailable, ProblemText(files.LockFilePath(), "it cannot be locked") };
}

} // namespace mv
