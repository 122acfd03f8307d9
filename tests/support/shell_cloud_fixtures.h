#pragma once
// The shell's cloud link as a test sets it up, for test programs that also include the player's
// headers (the cloud headers bring the HTTP client's header type, which shares its name with the
// player's): nothing here includes either.

#include <QString>

namespace nuvaro {
class KeychainStore;
class ShellState;
}  // namespace nuvaro

namespace nuvaro::test {

// The key store the shell's cloud link reads its stored link from; null: the platform's again.
void useShellCloudKeychain(KeychainStore* keychain);

// Whether the shell has a cloud controller in the linked phase.
bool shellCloudLinked(const ShellState* shell);

}  // namespace nuvaro::test
