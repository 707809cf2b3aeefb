// This file defines what the account pages' source files share inside the library: the frame's context
// (`PageCtx`) with the event readers over the tree's events and hit slots, the sending and form-done steps,
// and the page builders and actions by page. Only pages.cpp and pages_*.cpp include it.
#pragma once

#include "ov_app/account/pages.hpp"
#include "ov_app/ui/tree.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace ov_app::account {

struct PageCtx {
  AccountScreen& s;
  Account& a;
  const LocalSaves& local;
  const SiteLinks& links;
  NavRequest& nav;
  ui::tree::UiTree& tree;
  double now = 0;
  float width = 0, height = 0;
  float text_width = 0;

  bool narrow() const { return height <= 480 || width <= 520; }
  bool nav_chosen() const { return nav.action != NavRequest::Action::None; }
  void go(NavRequest::Action action, AccountPage page = 0) { nav = {action, page}; }

  // The slot's key, stored for this frame.
  void hit(Slot slot, std::uint64_t key) { s.hits[slot] = key; }
  // Events of this frame on the slot's element.
  bool clicked(std::size_t slot) const;
  bool entered_in(std::size_t slot) const;
  std::optional<bool> toggled(std::size_t slot) const;

  bool busy(RequestKind kind) const;
  bool waiting() const { return s.wait_until > now; }
  // The first message for `field`, as a hint.
  std::optional<std::string_view> hint(FormField field) const;
  // The sending steps' first two: nothing in flight of `kind`, and the waiting rule when the page has it.
  bool may_send(RequestKind kind, bool waiting_rule) const { return !busy(kind) && !(waiting_rule && waiting()); }
  // `show_password` off, passwords emptied, field errors and status cleared.
  void form_done();
  // The newest waiting answer of `kind`, taken (older ones of the kind are dropped).
  std::optional<Answer> answer(RequestKind kind) { return take_answer(a, kind); }
};

// Paragraph and element helpers.
void para(ui::tree::Builder& b, const PageCtx& c, std::string_view text, std::uint32_t colour, float size = 14);
std::uint64_t button(ui::tree::Builder& b, std::string_view name, std::string_view label, std::uint8_t style,
                     bool enabled = true);
std::uint64_t address_field(ui::tree::Builder& b, PageCtx& c, std::string_view label, std::string_view text);
std::uint64_t secret_field(ui::tree::Builder& b, PageCtx& c, std::string_view name, std::string_view label,
                           std::string_view text, FormField field);
void password_with_toggle(ui::tree::Builder& b, PageCtx& c);
void remember_tick(ui::tree::Builder& b, PageCtx& c);
void primary(ui::tree::Builder& b, PageCtx& c, std::string_view label, bool enabled);
void footer(ui::tree::Builder& b, PageCtx& c, std::string_view label);

// The pages, each as its title, its elements (returning the slot of its default button) and its actions.
std::string_view title_of(const PageCtx& c, AccountPage page);
std::optional<Slot> build_page(ui::tree::Builder& b, PageCtx& c, AccountPage page);
void act_page(PageCtx& c, AccountPage page);

// By group of pages.
std::optional<Slot> build_sign_in(ui::tree::Builder& b, PageCtx& c);
void act_sign_in(PageCtx& c);
std::optional<Slot> build_sign_up(ui::tree::Builder& b, PageCtx& c);
void act_sign_up(PageCtx& c);
std::optional<Slot> build_forgot(ui::tree::Builder& b, PageCtx& c);
void act_forgot(PageCtx& c);
std::optional<Slot> build_new_password(ui::tree::Builder& b, PageCtx& c);
void act_new_password(PageCtx& c);
std::optional<Slot> build_confirm(ui::tree::Builder& b, PageCtx& c);
void act_confirm(PageCtx& c);
std::optional<Slot> build_account(ui::tree::Builder& b, PageCtx& c);
void act_account(PageCtx& c);
std::optional<Slot> build_change_address(ui::tree::Builder& b, PageCtx& c);
void act_change_address(PageCtx& c);
std::optional<Slot> build_change_password(ui::tree::Builder& b, PageCtx& c);
void act_change_password(PageCtx& c);
std::optional<Slot> build_delete(ui::tree::Builder& b, PageCtx& c);
void act_delete(PageCtx& c);
std::optional<Slot> build_import(ui::tree::Builder& b, PageCtx& c);
void act_import(PageCtx& c);

}  // namespace ov_app::account
