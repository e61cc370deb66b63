# The digest libraries, linked statically: OpenSSL's libcrypto for MD5, SHA-1 and SHA-2,
# libgcrypt (with libgpg-error) for SHA-3. The program takes only the digest code from
# each, so it starts without resolving a shared library or relocating the rest of them.
find_path(POLYSUM_OPENSSL_INCLUDE_DIR openssl/sha.h REQUIRED)
find_path(POLYSUM_GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
find_path(POLYSUM_GPG_ERROR_INCLUDE_DIR gpg-error.h REQUIRED)
find_library(POLYSUM_CRYPTO_ARCHIVE NAMES libcrypto.a REQUIRED)
find_library(POLYSUM_GCRYPT_ARCHIVE NAMES libgcrypt.a REQUIRED)
find_library(POLYSUM_GPG_ERROR_ARCHIVE NAMES libgpg-error.a REQUIRED)
message(STATUS "Digest libraries: ${POLYSUM_CRYPTO_ARCHIVE} ${POLYSUM_GCRYPT_ARCHIVE}")

add_library(polysum_crypto INTERFACE)
target_include_directories(
  polysum_crypto SYSTEM INTERFACE ${POLYSUM_OPENSSL_INCLUDE_DIR} ${POLYSUM_GCRYPT_INCLUDE_DIR}
                                  ${POLYSUM_GPG_ERROR_INCLUDE_DIR})
target_link_libraries(polysum_crypto INTERFACE ${POLYSUM_GCRYPT_ARCHIVE}
                                               ${POLYSUM_GPG_ERROR_ARCHIVE}
                                               ${POLYSUM_CRYPTO_ARCHIVE})
add_library(polysum::crypto ALIAS polysum_crypto)
