-- The servers of one database tell each other of broadcasts and presences
-- as logical-decoding messages, which each server's change stream reads
-- back and trusts as its peers' own. Only the servers may write them: no API
-- role may put a message into that stream.
revoke execute on function pg_catalog.pg_logical_emit_message(boolean, text, text) from public;
revoke execute on function pg_catalog.pg_logical_emit_message(boolean, text, bytea) from public;
grant execute on function pg_catalog.pg_logical_emit_message(boolean, text, text) to authenticator;
