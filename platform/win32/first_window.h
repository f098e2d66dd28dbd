// The one-configuration-window claim on Windows: a named mutex per user and
// session, and the first window found by its class and brought forward.
#pragma once

#include "saver/configuration_claim.h"

namespace mv::win32 {

class Win32ConfigurationClaim : public ConfigurationClaimServices {
public:
    Claim ClaimConfigurationWindow() override;
    bool RaiseConfigurationWindow() override;
    void Pause(int milliseconds) override;
};

} // namespace mv::win32
