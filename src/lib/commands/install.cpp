// svn_install: installing svn is not offered on this platform, so every call is refused.
#include "lib/commands/commands.hpp"

namespace velmo::commands {

Answer invoke_svn_install() { return std::unexpected("Plataforma no soportada para auto-instalación."); }

}  // namespace velmo::commands
