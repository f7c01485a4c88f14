#pragma once
// The service's tables, in SQL that SQLite and PostgreSQL both accept. "/*CLUSTERED*/" marks
// tables that SQLite should store in their primary key's order (WITHOUT ROWID), so that a
// school's records are read in one sequential pass.

namespace vantrel::service {

inline constexpr const char* kSchema[] = {
    R"sql(CREATE TABLE IF NOT EXISTS accounts (
      account_id TEXT PRIMARY KEY,
      email TEXT NOT NULL UNIQUE,  -- lower-cased: sign-in ignores case
      first_name TEXT NOT NULL,
      last_name TEXT NOT NULL,
      display_name TEXT NOT NULL,
      password_hash TEXT NOT NULL,
      created_at TEXT NOT NULL))sql",
    // A session is one sign-in of one device: its refresh tokens form one family, and the
    // post it activated in each school belongs to it.
    R"sql(CREATE TABLE IF NOT EXISTS sessions (
      session_id TEXT PRIMARY KEY,
      account_id TEXT NOT NULL,
      device_id TEXT NOT NULL,
      created_at TEXT NOT NULL,
      revoked INTEGER NOT NULL DEFAULT 0))sql",
    // Only a hash of each refresh token is kept.
    R"sql(CREATE TABLE IF NOT EXISTS refresh_tokens (
      token_hash TEXT PRIMARY KEY,
      session_id TEXT NOT NULL,
      expires_at BIGINT NOT NULL,
      used INTEGER NOT NULL DEFAULT 0))sql",
    R"sql(CREATE TABLE IF NOT EXISTS session_posts (
      session_id TEXT NOT NULL,
      school_id TEXT NOT NULL,
      post_id TEXT NOT NULL,
      PRIMARY KEY (session_id, school_id)))sql",
    R"sql(CREATE TABLE IF NOT EXISTS schools (
      school_id TEXT PRIMARY KEY,
      name TEXT NOT NULL,
      city TEXT NOT NULL,
      country TEXT NOT NULL,
      owner_account_id TEXT NOT NULL,
      scope_version BIGINT NOT NULL,
      last_cursor BIGINT NOT NULL,
      created_at TEXT NOT NULL))sql",
    R"sql(CREATE TABLE IF NOT EXISTS memberships (
      account_id TEXT NOT NULL,
      school_id TEXT NOT NULL,
      role TEXT NOT NULL,
      PRIMARY KEY (account_id, school_id)))sql",
    R"sql(CREATE TABLE IF NOT EXISTS records (
      school_id TEXT NOT NULL,
      entity_type TEXT NOT NULL,
      entity_id TEXT NOT NULL,
      version BIGINT NOT NULL,
      data TEXT NOT NULL,
      deleted_at TEXT,
      last_mutation_id TEXT,
      client_updated_at TEXT NOT NULL,
      PRIMARY KEY (school_id, entity_type, entity_id)) /*CLUSTERED*/)sql",
    // The change log: each school's cursor grows by one per change.
    R"sql(CREATE TABLE IF NOT EXISTS changes (
      school_id TEXT NOT NULL,
      cursor BIGINT NOT NULL,
      entity_type TEXT NOT NULL,
      entity_id TEXT NOT NULL,
      operation TEXT NOT NULL,
      version BIGINT NOT NULL,
      data TEXT NOT NULL,
      client_updated_at TEXT NOT NULL,
      mutation_id TEXT,
      account_id TEXT,
      device_id TEXT,
      PRIMARY KEY (school_id, cursor)) /*CLUSTERED*/)sql",
    // One pending password reset per account: a hash of its code, its end, the tries made.
    R"sql(CREATE TABLE IF NOT EXISTS password_resets (
      account_id TEXT PRIMARY KEY,
      code_hash TEXT NOT NULL,
      expires_at BIGINT NOT NULL,
      attempts INTEGER NOT NULL))sql",
    // PIN tries for a post of a school, whatever the session that made them, to slow down
    // guessing; the last one's time starts each pause.
    R"sql(CREATE TABLE IF NOT EXISTS post_pin_failures (
      school_id TEXT NOT NULL,
      post_id TEXT NOT NULL,
      failures INTEGER NOT NULL,
      last_at BIGINT NOT NULL,
      PRIMARY KEY (school_id, post_id)))sql",
    // The first answer to each operation, replayed when the same mutationId comes again.
    R"sql(CREATE TABLE IF NOT EXISTS operation_answers (
      school_id TEXT NOT NULL,
      mutation_id TEXT NOT NULL,
      answer TEXT NOT NULL,
      PRIMARY KEY (school_id, mutation_id)) /*CLUSTERED*/)sql",
    // Attempts of one kind (sign-in, reset code, reset request) by one subject (an e-mail
    // address) in the window that ends at window_end, shared by every instance of the service.
    R"sql(CREATE TABLE IF NOT EXISTS attempt_counts (
      kind TEXT NOT NULL,
      subject TEXT NOT NULL,
      attempts INTEGER NOT NULL,
      window_end BIGINT NOT NULL,
      PRIMARY KEY (kind, subject)))sql",
    // When a refresh token was exchanged, and whether that exchange was asked for again: a
    // retry soon after gets the same answer, once.
    R"sql(CREATE TABLE IF NOT EXISTS refresh_token_uses (
      token_hash TEXT PRIMARY KEY,
      used_at BIGINT NOT NULL,
      replays INTEGER NOT NULL))sql",
    // Posts' PIN hashes, kept out of the records that every post receives.
    R"sql(CREATE TABLE IF NOT EXISTS post_pins (
      school_id TEXT NOT NULL,
      post_id TEXT NOT NULL,
      pin_hash TEXT NOT NULL,
      PRIMARY KEY (school_id, post_id)))sql",
    // The one-time rewrites of stored data that have been made.
    R"sql(CREATE TABLE IF NOT EXISTS service_migrations (name TEXT PRIMARY KEY))sql",
};

}  // namespace vantrel::service
