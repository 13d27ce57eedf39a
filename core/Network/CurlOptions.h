#pragma once

// Options every transfer of the program sets on its easy handle.

#include <curl/curl.h>

namespace norvo {

// Certificate and host-name verification on, against the CA bundle setting
// when one is given (else libcurl's system bundle).
void applyTlsVerification(CURL *handle);

// Only http and https, redirects only to https, no proxy.
void applyProtocolLimits(CURL *handle);

} // namespace norvo
