/*
 * Points the shell's cloud link at a test's key store by replacing the services factory in the
 * shared setup, and reports the link's state.
 */
#include "support/shell_cloud_fixtures.h"

#include "cloud/cloud_controller.h"
#include "features/cloud/shell_cloud.h"
#include "features/shell/shell_state.h"

namespace nuvaro::test {

void useShellCloudKeychain(KeychainStore* keychain)
{
    if (!keychain) {
        shellCloudSetup().services = nullptr;
        return;
    }
    // The factory keeps the bare pointer, so the key store must outlive its use here.
    shellCloudSetup().services = [keychain] {
        CloudServices services;
        services.keychain = keychain;
        return services;
    };
}

bool shellCloudLinked(const ShellState* shell)
{
    const CloudController* cloud = shell ? shell->cloud() : nullptr;
    return cloud && cloud->phase() == CloudController::Phase::Linked;
}

}  // namespace nuvaro::test
