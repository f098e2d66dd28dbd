// The one-configuration-window claim on Windows: the lock file beside the
// settings file (see lock_file.h), and the first window found by its class
// and brought forward.
#pragma once

#include "platform/win32/lock_file.h"
#include "saver/configuration_claim.h"

namespace mv::win32 {

class Win32ConfigurationClaim : public ConfigurationClaimServices {
public:
    Win32ConfigurationClaim();

    Claim ClaimConfigurationWindow() override;
    std::string ClaimProblem() const override { return m_problem; }
    bool RaiseConfigurationWindow() override;
    void Pause(int milliseconds) override;

private:
    Win32LockFile m_lockFile;
    std::string m_problem;
};

} // namespace mv::win32
