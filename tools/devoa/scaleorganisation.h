#pragma once

namespace devoa {

// A large organisation for scale runs: generated users, one-to-one conversations of the first account with
// them, and one of those conversations with a long archive.
struct ScaleOrganisation {
    int users = 10000;
    int conversations = 1000;
    int archiveMessages = 100000;
};

}  // namespace devoa
