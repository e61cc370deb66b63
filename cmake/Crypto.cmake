# The digest library, linked statically: libcrypto (OpenSSL's, or LibreSSL's on OpenBSD)
# for MD5, SHA-1 and SHA-2; SHA-3 is the program's own. The program takes only the digest
# code from it, so it starts without resolving a shared library or relocating the rest
# of it.
find_path(POLYSUM_OPENSSL_INCLUDE_DIR openssl/sha.h REQUIRED)
find_library(POLYSUM_CRYPTO_ARCHIVE NAMES libcrypto.a REQUIRED)

add_library(polysum_crypto INTERFACE)
target_include_directories(polysum_crypto SYSTEM INTERFACE ${POLYSUM_OPENSSL_INCLUDE_DIR})
target_link_libraries(polysum_crypto INTERFACE ${POLYSUM_CRYPTO_ARCHIVE})
message(STATUS "Digest library: ${POLYSUM_CRYPTO_ARCHIVE}")
add_library(polysum::crypto ALIAS polysum_crypto)
