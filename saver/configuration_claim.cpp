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
        if (services.ClaimConfigurationWindow() != ConfigurationClaimServices::Claim::HeldElsewhere)
            return ConfigurationStart::Run;
        if (services.RaiseConfigurationWindow()) return ConfigurationStart::RaisedFirst;
        if (attempt >= patience.Tries) return ConfigurationStart::FirstNotFound;
        services.Pause(patience.PauseMs);
    }
}

} // namespace mv
