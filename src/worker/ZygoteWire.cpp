// SPDX-License-Identifier: GPL-3.0-or-later
// The fork server's requests: a descriptor passed over a Unix socket.
#include "ZygoteWire.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

// The byte each request carries; the receiver rejects any other, so a stray byte yields -1 rather
// than a descriptor.
constexpr char cRequest = 'F';

// A message of one byte with room for one descriptor.
struct TRequestMessage {
  char Byte = cRequest;
  iovec Data{&Byte, 1};
  // Room for exactly one int descriptor, aligned as cmsghdr so that CMSG_FIRSTHDR and CMSG_DATA
  // can address it.
  alignas(cmsghdr) char Control[CMSG_SPACE(sizeof(int))] = {};
  msghdr Header{};
  // Header points into this object's own members, which is why copying is deleted: a copy's header
  // would point at the source.
  TRequestMessage() {
    Header.msg_iov = &Data;
    Header.msg_iovlen = 1;
    Header.msg_control = Control;
    Header.msg_controllen = sizeof Control;
  }
  TRequestMessage(const TRequestMessage&) = delete;
  TRequestMessage& operator=(const TRequestMessage&) = delete;
};

}  // namespace

bool SendZygoteRequest(int ASocket, int AFile) {
  TRequestMessage message;
  cmsghdr* header = CMSG_FIRSTHDR(&message.Header);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &AFile, sizeof(int));
  ssize_t count;
  do {
    // MSG_NOSIGNAL turns a gone server into an error instead of SIGPIPE; a count of 1 means the
    // byte, and the descriptor with it, went.
    count = ::sendmsg(ASocket, &message.Header, MSG_NOSIGNAL);
  } while (count < 0 && errno == EINTR);
  return count == 1;
}

int ReceiveZygoteRequest(int ASocket) {
  TRequestMessage message;
  message.Byte = 0;
  ssize_t count;
  do {
    // A closed peer returns 0, which fails the count check below; MSG_CMSG_CLOEXEC marks the
    // received descriptor close-on-exec.
    count = ::recvmsg(ASocket, &message.Header, MSG_CMSG_CLOEXEC);
  } while (count < 0 && errno == EINTR);
  if (count != 1 || message.Byte != cRequest) return -1;
  const cmsghdr* header = CMSG_FIRSTHDR(&message.Header);
  // Only a single SCM_RIGHTS entry of exactly one int is taken; anything else returns -1.
  if (header == nullptr || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS ||
      header->cmsg_len != CMSG_LEN(sizeof(int)))
    return -1;
  int file;
  std::memcpy(&file, CMSG_DATA(header), sizeof(int));
  return file;
}
