/*
 * upload_run_file reads a run and its delete key, puts the key into the body and hashes the
 * canonical results text of that body into the payload digest. submit_run then fetches a
 * challenge, solves the proof of work over nonce and digest, and posts the body with the version
 * and PoW headers. classify_submit_answer turns the HTTP answer into a sent, refused, new-task or
 * failed outcome. A 428 answer earns one more attempt with a fresh task. Every failure carries
 * flags telling the caller whether to stop now and whether the stored files block the run.
 */
#include "upload/server_protocol.h"

#include <optional>

#include "json/compact_members.h"
#include "json/parse.h"
#include "json/writer.h"
#include "pow/proof_of_work.h"
#include "pow/sha256.h"
#include "run_record/run.h"
#include "store/run_files.h"
#include "store/store_files.h"
#include "upload/pow_json.h"
#include "util/report_text.h"
#include "util/utf8.h"

namespace quorvalen {
namespace {

// Highest difficulty taken from a challenge; a larger demand is turned down before any work is
// done.
constexpr std::uint64_t MAX_BITS = 32;

SendError not_permanent(std::string text) { return SendError{false, std::move(text)}; }

// A member text counts only when it is a non-empty string.
std::optional<std::string> text_member(const JsonValue& answer, std::string_view key) {
  // An empty string counts as missing, so the value_or fallbacks in classify_submit_answer apply
  // to it too.
  const JsonValue* member = answer.find(key);
  if (member == nullptr || member->kind() != JsonValue::Kind::String || member->as_string().empty()) {
    return std::nullopt;
  }
  return member->as_string();
}

// Prose from the server reaches consoles, reason files and fault reports: cleaned once here.
std::optional<std::string> server_text(const JsonValue& answer, std::string_view key) {
  auto text = text_member(answer, key);
  if (text) text = clean_report_text(*text);
  return text;
}

// A missing or non-object "client", or any non-string member, leaves the matching field an empty
// string.
ClientInfo client_info(const JsonValue& answer) {
  ClientInfo info;
  const JsonValue* client = answer.find("client");
  if (client == nullptr || !client->is_object()) return info;
  auto text = [&](std::string_view key) {
    const JsonValue* member = client->find(key);
    return member != nullptr && member->kind() == JsonValue::Kind::String ? member->as_string() : std::string();
  };
  info.latest = text("latest");
  info.min = text("min");
  info.download = text("download");
  return info;
}

SendOutcome classify_submit_answer(const HttpResponse& response, std::string_view server_base) {
  auto parsed = parse_json(response.body);
  // A body that is not JSON, or not an object, becomes an empty object, so every lookup misses and
  // the fallback texts are used.
  const JsonValue answer = parsed && parsed.value().is_object() ? std::move(parsed).value() : JsonValue::object();
  const std::string status = std::to_string(response.status);
  // For example, a 503 answer without a reason gives "HTTP 503 ohne Begruendung".
  const std::string no_reason = "HTTP " + status + " ohne Begruendung";
  SendOutcome outcome{client_info(answer), SendFailed{}};
  switch (response.status) {
    case 200:
    case 201: {
      auto run_id = text_member(answer, "run_id");
      auto url = text_member(answer, "url");
      // The url check comes before success, so an answer with both members but an address off this
      // server fails instead of exposing the key.
      if (run_id && url && !is_result_page_address(*url, server_base)) {
        // The delete key is never attached to, printed with or opened at another address.
        outcome.kind =
            SendFailed{"Antwort ohne brauchbare url (keine Seite von " + std::string(server_base) + ")", false, false};
      } else if (run_id && url) {
        outcome.kind = SendSent{*run_id, *url, response.status == 200};
      } else {
        outcome.kind = SendFailed{"Antwort ohne run_id oder url", false, false};
      }
      break;
    }
    case 400:
    case 409:
    case 413:
    case 415:
    case 422:
    case 426:
      // The error code falls back to "http" plus the status, for example "http422".
      outcome.kind = SendRefused{server_text(answer, "error").value_or("http" + status),
                                 server_text(answer, "reason").value_or(no_reason)};
      break;
    case 428: outcome.kind = SendNewTask{server_text(answer, "reason").value_or(no_reason)}; break;
    default: {
      // Only 429 and 503 set not_ready; other statuses such as 500 fail without flags, and lasting
      // stays false.
      const bool not_ready = response.status == 429 || response.status == 503;
      outcome.kind = SendFailed{server_text(answer, "reason").value_or(no_reason), not_ready, false};
    }
  }
  return outcome;
}

// Matching is byte for byte with this exact spacing; a token member written any other way is
// handled by the parsing path of insert_delete_token.
std::string token_member(std::string_view value) { return "\"delete_token\": \"" + std::string(value) + "\""; }

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again: from "a" and to "aa" turn "a" into "aa" and stop.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

SendOutcome failed(std::string text, bool not_ready, bool file_at_fault) {
  // A file at fault is also lasting, since only a change to the stored file can make the send
  // succeed.
  return SendOutcome{{}, SendFailed{std::move(text), not_ready, file_at_fault, file_at_fault}};
}

// The run stays as it is; only a change to its key entry lets it go.
SendOutcome failed_on_key(std::string text) { return SendOutcome{{}, SendFailed{std::move(text), false, false, true}}; }

// Network, server and task troubles may pass. An address refused by the HTTP layer is a
// fault of the build, not of the run file: that run stays too, and further sends now would
// fail the same way.
SendOutcome failed_send(const SendError& error) { return failed(error.text, true, false); }

}  // namespace

bool is_result_page_address(std::string_view address, std::string_view server_base) {
  if (!address.starts_with(server_base) || address.substr(server_base.size(), 1) != "/") return false;
  for (std::size_t pos = 0; pos < address.size();) {
    if (is_control_character(next_scalar(address, pos))) return false;
  }
  return true;
}

std::variant<Challenge, SendError> fetch_challenge(std::string_view server_base) {
  auto result = http_request("GET", std::string(server_base) + "/api/challenge", {}, std::nullopt);
  if (auto* error = std::get_if<SendError>(&result)) return *error;
  const HttpResponse& response = std::get<HttpResponse>(result);
  if (response.status != 200) {
    return not_permanent("/api/challenge antwortet mit HTTP " + std::to_string(response.status) + " statt 200");
  }
  auto parsed = parse_json(response.body);
  if (!parsed) return not_permanent("/api/challenge antwortet kein JSON: " + parsed.error().full_text());
  const JsonValue& answer = parsed.value();
  const JsonValue* nonce = answer.find("nonce");
  // Exactly 32 hex digits in either letter case; the nonce is kept as received because it goes
  // back in the PoW header.
  const bool nonce_ok = nonce != nullptr && nonce->kind() == JsonValue::Kind::String &&
                        nonce->as_string().size() == 32 &&
                        nonce->as_string().find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!nonce_ok) return not_permanent("/api/challenge liefert keine 32 Hexzeichen als nonce");
  const JsonValue* bits = answer.find("bits");
  // A negative or fractional bits does not parse as Unsigned and is refused here.
  if (bits == nullptr || bits->kind() != JsonValue::Kind::Unsigned) {
    return not_permanent("/api/challenge antwortet ohne ganzzahliges bits");
  }
  if (bits->as_unsigned() > MAX_BITS) {
    return not_permanent("/api/challenge verlangt " + std::to_string(bits->as_unsigned()) + " Bit — das ist zu viel");
  }
  return Challenge{nonce->as_string(), bits->as_unsigned()};
}

std::variant<SendOutcome, SendError> submit_run(const std::string& body, const std::string& payload_hex,
                                                const UploadProgress& progress, std::string_view server_base) {
  progress(1);
  auto challenge = fetch_challenge(server_base);
  if (auto* error = std::get_if<SendError>(&challenge)) return *error;
  const Challenge& task = std::get<Challenge>(challenge);
  progress(2);
  // The MAX_BITS check keeps bits at 32 or below, so the narrowing cast loses nothing.
  const auto counter = solve_pow(task.nonce, payload_hex, static_cast<std::uint32_t>(task.bits));
  if (!counter) {
    return not_permanent("Rechenaufgabe mit " + std::to_string(task.bits) +
                         " Bit nicht geloest — der Lauf bleibt liegen");
  }
  progress(3);
  // The PoW header joins the nonce and the found counter with ':'.
  const std::vector<HttpHeader> headers = {
      {std::string(CLIENT_VERSION_HEADER), std::string(CLIENT_VERSION)},
      {std::string(POW_HEADER), task.nonce + ":" + std::to_string(*counter)},
  };
  auto result = http_request("POST", std::string(server_base) + "/api/submit", headers, body);
  if (auto* error = std::get_if<SendError>(&result)) return *error;
  return classify_submit_answer(std::get<HttpResponse>(result), server_base);
}

Ergebnis<std::string> insert_delete_token(const std::string& text, const std::filesystem::path& run_file,
                                          const std::string& token) {
  const std::string placeholder_member = token_member(TOKEN_PLACEHOLDER);
  const std::string real_member = token_member(token);
  // With the placeholder present, the rest of the file's text goes out unchanged apart from the
  // key.
  if (text.find(placeholder_member) != std::string::npos) return replace_all(text, placeholder_member, real_member);
  // A body that already carries this exact key is returned as is, so a repeated call changes
  // nothing.
  if (text.find(real_member) != std::string::npos) return text;
  // The compact text of the parsed run with the token set, written without its tree.
  auto members = read_compact_members(text);
  if (!members) return fehler(run_file.string() + ": kein gueltiges JSON (" + members.error().full_text() + ")");
  if (!members.value()) return fehler(run_file.string() + ": kein JSON-Objekt");
  // insert_or_assign replaces a delete_token written with other spacing or another value instead
  // of adding a second one.
  members.value()->insert_or_assign("delete_token", write_json(JsonValue::string(token), JsonLayout::Compact));
  return compact_object_text(*members.value());
}

SendOutcome upload_run_file(const std::filesystem::path& run_file, const UploadProgress& progress,
                            std::string_view server_base) {
  progress(0);
  auto text = read_whole_file(run_file);
  // A read error may pass; only the file's content makes a run unsendable for good.
  if (!text) return failed(run_file.string() + " nicht lesbar: " + text.fehler(), false, false);
  // A key that cannot be read is lasting but not at fault; a damaged or missing key file marks the
  // run file at fault.
  auto token = read_delete_token(run_file);
  if (!token) return failed_on_key("Loeschschluessel nicht lesbar: " + token.fehler());
  if (!token->has_value() && token_file_damaged(run_file)) {
    return failed("die Datei mit dem Loeschschluessel zu " + run_file.string() +
                      " ist beschaedigt — ohne ihn wird nicht gesendet",
                  false, true);
  }
  if (!token->has_value()) {
    return failed(
        "zu " + run_file.string() + " fehlt die Datei mit dem Loeschschluessel — ohne ihn wird nicht gesendet", false,
        true);
  }
  auto body = insert_delete_token(*text, run_file, **token);
  if (!body) return failed(body.fehler(), false, true);
  Sha256State digest = sha256_start();
  // The digest covers the completed body, key included, and is absorbed piece by piece so no full
  // canonical text is built; a malformed body ends the send here as a fault of the file.
  if (auto error = stream_canonical_results(*body, [&](std::string_view piece) { sha256_absorb(digest, piece); })) {
    return failed(run_file.string() + ": kein gueltiges JSON (" + error->display() + ")", false, true);
  }
  const std::string payload_hex = digest_hex(sha256_finish(digest));

  auto first = submit_run(*body, payload_hex, progress, server_base);
  if (auto* error = std::get_if<SendError>(&first)) return failed_send(*error);
  SendOutcome outcome = std::move(std::get<SendOutcome>(first));
  const auto* new_task = std::get_if<SendNewTask>(&outcome.kind);
  // Any answer but 428 is final after the first attempt.
  if (new_task == nullptr) return outcome;
  const std::string first_reason = new_task->reason;
  progress(4);
  // The retry fetches and solves a new challenge but sends the same body and digest; progress
  // reports phases 1 to 3 again after 4.
  auto second = submit_run(*body, payload_hex, progress, server_base);
  if (auto* error = std::get_if<SendError>(&second)) return failed_send(*error);
  outcome = std::move(std::get<SendOutcome>(second));
  if (const auto* again = std::get_if<SendNewTask>(&outcome.kind)) {
    // A second 428 becomes a plain failure that names both reasons; it is neither lasting nor at
    // fault, so a later send may try again.
    outcome.kind =
        SendFailed{"Rechenaufgabe zweimal abgelehnt (" + first_reason + "; dann " + again->reason + ")", false, false};
  }
  return outcome;
}

}  // namespace quorvalen
