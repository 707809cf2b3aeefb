// ombrevel: the game. It has no command-line options: the update service's address and the key that
// verifies its manifests are build settings, handed to the application entry.
#include "ov_app/shell/run.hpp"
#include "ov_update/signature.hpp"

int main() { return ov_app::run(OV_UPDATE_BASE_URL, ov_update::decode_public_key(OV_UPDATE_PUBLIC_KEY)); }
