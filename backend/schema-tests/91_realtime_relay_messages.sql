-- Only the servers write into the change stream's messages, which they
-- trust as broadcasts and presences of their peers: no API role may.
begin;
select * from no_plan();

select is(has_function_privilege(role, fn, 'execute'), false, role || ' may not execute ' || fn)
from unnest(array['anon', 'authenticated', 'service_role']) as role,
     unnest(array['pg_logical_emit_message(boolean, text, text)',
                  'pg_logical_emit_message(boolean, text, bytea)']) as fn;
select is(has_function_privilege('authenticator', 'pg_logical_emit_message(boolean, text, text)', 'execute'), true,
  'the servers'' own role writes the relay''s messages');

select tests.new_user('alice');
select tests.refused('alice', $$select pg_logical_emit_message(true, 'plinthwick_realtime', '{}')$$,
  '42501', 'permission denied for function pg_logical_emit_message', 'a signed-in user cannot write one');

select * from finish();
rollback;
