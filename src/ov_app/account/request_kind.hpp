// This file defines `RequestKind`, the one name of each request to the account service: the pages track a
// request in flight and take its answer under it, and a refusal is worded for the request that was refused
// (errors.hpp). Below both, so that neither includes the other.
#pragma once

#include <cstdint>

namespace ov_app::account {

// The number under which a request is tracked while in flight and its answer handed to the pages.
enum class RequestKind : std::uint8_t {
  SignIn = 0,
  SignUp = 1,
  RequestReset = 2,
  ConfirmReset = 3,
  ConfirmAccount = 4,
  ConfirmNewEmail = 5,
  ResendConfirmation = 6,
  ChangePassword = 7,
  ChangeEmail = 8,
  CancelEmailChange = 9,
  DeleteAccount = 10,
  SignOut = 11,
  SignOutEverywhere = 12,
  BoardsChoice = 13,
  CreateKnight = 14,
  DeleteKnight = 15,   // the play screen's knight deletion
  KnightLooks = 16,
  CreateWorld = 17,
  DeleteWorld = 18,
  Members = 19,        // the members of a world
  AddMember = 20,
  RemoveMember = 21,
  BringKnight = 22,    // a knight brought from this device
  BringWorld = 23,     // a world brought from this device
  Check = 24,          // GET "/me"
};

}  // namespace ov_app::account
