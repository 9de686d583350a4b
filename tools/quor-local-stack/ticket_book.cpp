/*
 * Hands out single-use tickets and checks them back in against a mutex-guarded map from ticket
 * text to expiry. Issuing also sweeps out expired entries, so unredeemed tickets don't pile up and
 * no timer is needed.
 */
#include "tools/quor-local-stack/ticket_book.h"

#include <random>

namespace quor::stack {

std::string randomHex(int bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device device;
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    const auto byte = device() & 0xFF;
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

TicketBook::Ticket TicketBook::issue(const std::string& sessionId) {
  Ticket ticket{"ticket-" + sessionId + "-" + randomHex(16), Clock::now() + kLifetime};
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  std::erase_if(open_, [&](const auto& entry) { return entry.second <= now; });
  open_[ticket.value] = ticket.expiresAt;
  return ticket;
}

bool TicketBook::redeem(const std::string& ticket) {
  std::lock_guard lock(mutex_);
  const auto it = open_.find(ticket);
  if (it == open_.end()) return false;
  const bool valid = it->second > Clock::now();
  // Erased even when expired, and under the same lock as the lookup, so two threads redeeming one
  // ticket cannot both get true.
  open_.erase(it);
  return valid;
}

}  // namespace quor::stack
