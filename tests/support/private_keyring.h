#pragma once

// The guard of the key-store tests: only a Secret Service whose keyrings lie in this run's private
// folders (the headless wrapper's session) may be touched, never the user's own.

#include <QString>

namespace nuvaro::test {

// Why this process must not touch the Secret Service it reaches; empty when it may.
QString privateKeyringProblem();
// The failure text for a refused run, naming the problem.
QString refusal(const QString& problem);

}  // namespace nuvaro::test
