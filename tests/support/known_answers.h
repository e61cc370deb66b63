#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "digest/digest.h"

namespace polysum::test {

/// The test messages published with the vectors below (FIPS 180-4, FIPS 202, RFC 1321).
enum Message : std::size_t {
  kEmpty,       ///< No bytes.
  kAbc,         ///< "abc".
  k448Bits,     ///< "abcdbcdecdefdefg...mnopnopq", 56 bytes.
  k896Bits,     ///< "abcdefghbcdefghi...nopqrstu", 112 bytes.
  kMillionA,    ///< One million "a".
  k1600BitsA3,  ///< 200 bytes of 0xa3, the FIPS 202 examples' longer message.
};

/// The bytes of `message`.
const std::string& TestMessage(Message message);

/// One algorithm's published name and its digests of the test messages.
struct PublishedVectors {
  Algorithm algorithm;
  std::string_view published_name;
  /// Indexed by `Message`; empty where none is published (200 bytes of 0xa3 are SHA-3's
  /// alone).
  std::array<std::string_view, 6> digests;
};

/// The published vectors, in the order the standards list the algorithms.
inline constexpr PublishedVectors kPublishedVectors[] = {
    {Algorithm::kMd5,
     "MD5",
     {"d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72",
      "8215ef0796a20bcaaae116d3876c664a", "03dd8807a93175fb062dfb55dc7d359c",
      "7707d6ae4e027c70eea2a935c2296f21", ""}},
    {Algorithm::kSha1,
     "SHA-1",
     {"da39a3ee5e6b4b0d3255bfef95601890afd80709", "a9993e364706816aba3e25717850c26c9cd0d89d",
      "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "a49b2446a02c645bf419f995b67091253a04a259",
      "34aa973cd4c4daa4f61eeb2bdbad27316534016f", ""}},
    {Algorithm::kSha256,
     "SHA-256",
     {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
      "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
      "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
      "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", ""}},
    {Algorithm::kSha384,
     "SHA-384",
     {"38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898"
      "b95b",
      "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c8"
      "25a7",
      "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8"
      "452b",
      "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa9174"
      "6039",
      "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d"
      "8985",
      ""}},
    {Algorithm::kSha512,
     "SHA-512",
     {"cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877e"
      "ec2f63b931bd47417a81a538327af927da3e",
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fe"
      "ebbd454d4423643ce80e2a9ac94fa54ca49f",
      "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea5778"
      "9ca031ad85c7a71dd70354ec631238ca3445",
      "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5"
      "433ac7d329eeb6dd26545e96e55b874be909",
      "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577"
      "c31beb009c5c2c49aa2e4eadb217ad8cc09b",
      ""}},
    {Algorithm::kSha3_224,
     "SHA3-224",
     {"6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7",
      "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf",
      "8a24108b154ada21c9fd5574494479ba5c7e7ab76ef264ead0fcce33",
      "543e6868e1666c1a643630df77367ae5a62a85070a51c14cbf665cbc",
      "d69335b93325192e516a912e6d19a15cb51c6ed5c15243e7a7fd653c",
      "9376816aba503f72f96ce7eb65ac095deee3be4bf9bbc2a1cb7e11e0"}},
    {Algorithm::kSha3_256,
     "SHA3-256",
     {"a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
      "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
      "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376",
      "916f6061fe879741ca6469b43971dfdb28b1a32dc36cb3254e812be27aad1d18",
      "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1",
      "79f38adec5c20307a98ef76e8324afbfd46cfd81b22e3973c65fa1bd9de31787"}},
    {Algorithm::kSha3_384,
     "SHA3-384",
     {"0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5"
      "f004",
      "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf22837"
      "6d25",
      "991c665755eb3a4b6bbdfb75c78a492e8c56a22c5c4d7e429bfdbc32b9d4ad5aa04a1f076e62fea19eef51acd065"
      "7c22",
      "79407d3b5916b59c3e30b09822974791c313fb9ecc849e406f23592d04f625dc8c709b98b43b3852b337216179aa"
      "7fc7",
      "eee9e24d78c1855337983451df97c8ad9eedf256c6334f8e948d252d5e0e76847aa0774ddb90a842190d2c558b4b"
      "8340",
      "1881de2ca7e41ef95dc4732b8f5f002b189cc1e42b74168ed1732649ce1dbcdd76197a31fd55ee989f2d"
      "7050dd473e8f"}},
    {Algorithm::kSha3_512,
     "SHA3-512",
     {"a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3a"
      "c558f500199d95b6d3e301758586281dcd26",
      "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3"
      "934057340b4cf408d5a56592f8274eec53f0",
      "04a371e84ecfb5b8b77cb48610fca8182dd457ce6f326a0fd3d7ec2f1e91636dee691fbe0c985302ba1b0d8dc78c"
      "086346b533b49c030d99a27daf1139d6e75e",
      "afebb2ef542e6579c50cad06d2e578f9f8dd6881d7dc824d26360feebf18a4fa73e3261122948efcfd492e74e82e"
      "2189ed0fb440d187f382270cb455f21dd185",
      "3c3a876da14034ab60627c077bb98f7e120a2a5370212dffb3385a18d4f38859ed311d0a9d5141ce9cc5c66ee689"
      "b266a8aa18ace8282a0e0db596c90b0a7b87",
      "e76dfad22084a8b1467fcf2ffa58361bec7628edf5f3fdc0e4805dc48caeeca81b7c13c30adf52a3659584"
      "739a2df46be589c51ca1a4a8416df6545a1ce8ba00"}},
};

/// One message of RFC 1321's test suite (its appendix A.5) with its MD5 digest.
struct Md5SuiteCase {
  std::string_view message;
  std::string_view digest;
};

/// RFC 1321's test suite.
inline constexpr Md5SuiteCase kMd5TestSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

/// The published digest of `message` under `algorithm`, in lowercase hexadecimal; ""
/// where none is published. Fails the test when the algorithm has no vectors listed.
std::string KnownDigest(Algorithm algorithm, Message message);

/// The published digest of `message` under the algorithm that the program's table gives
/// the tool `tool_name`. Fails the test and gives "" for a name that is no tool.
std::string KnownDigest(std::string_view tool_name, Message message);

}  // namespace polysum::test
