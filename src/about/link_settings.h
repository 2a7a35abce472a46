#pragma once

#include <QLatin1String>

// The maker's addresses built into the program. The ".example" names stand in
// for the real ones; change them here and nowhere else.
namespace about {

// The web site as shown to the user: a host name without scheme.
inline constexpr QLatin1String siteAddress{"www.varnel.example"};
inline constexpr QLatin1String downloadPageAddress{"http://www.varnel.example/881.html"};
inline constexpr QLatin1String helpPageAddress{"http://www.varnel.example/884.html"};
inline constexpr QLatin1String contactEmail{"support@varnel.example"};

// The prefix that turns an e-mail address into a link.
inline constexpr QLatin1String mailPrefix{"mailto:"};

}  // namespace about
