-- Direct calls and group rooms move only through their procedures, and only
-- the people of a call or room may move them.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan'),
  tests.new_user('erin'), tests.new_user('frank'), tests.new_user('gina'), tests.new_user('olga');
select tests.new_account('Alfa', 'alice', 'bob', 'carol', 'erin', 'frank', 'gina');
select tests.new_account('Beta', 'dan');

create function tests.call_as(p_name text, p_sql text) returns jsonb
language plpgsql as $$ begin return tests.read_as(p_name, 'select (' || p_sql || ')::text')::jsonb; end $$;

create function tests.person(p_name text) returns text
language sql as $$ select quote_literal(tests.uid(p_name)) || '::uuid' $$;

-- Starting: refusals first, then a call that rings.
select is(tests.call_as(who, 'public.start_direct_call(' || tests.person(whom) || ')')->>'code', code,
  who || ' calling ' || whom || ': ' || code)
from (values ('alice', 'alice', 'self'), ('alice', 'dan', 'not_member')) as t(who, whom, code);
select is(tests.call_as('alice', 'public.start_direct_call(' || tests.person('bob') || ', true)')->>'code',
  'not_in_zone', 'a call by closeness is not started here');

create temporary table started as
select (tests.call_as('alice', 'public.start_direct_call(' || tests.person('bob') || ')')->'call') as call;
grant select on started to authenticated;
select is((select call->>'status' from started), 'ringing', 'alice''s call to bob rings');
select is((select call->>'caller_id' from started), tests.uid('alice')::text, 'the caller is the signed-in user');
select is(tests.call_as('carol', 'public.start_direct_call(' || tests.person('bob') || ')')->>'code', 'busy',
  'bob is busy for carol while alice rings him');

create function tests.call_id() returns text
language sql as $$ select quote_literal(call->>'id') || '::uuid' from started $$;

-- Answering: only the callee, only while ringing.
select is(tests.call_as(who, 'public.respond_direct_call(' || tests.call_id() || ', ''accept'')')->>'code',
  'not_found', who || ' cannot answer a call made to bob')
from (values ('alice'), ('carol')) as t(who);
select is(tests.call_as('carol', 'public.end_direct_call(' || tests.call_id() || ', ''ended'')')->>'code',
  'not_found', 'carol cannot end someone else''s call');
select is((select status from public.calls), 'ringing', 'the call still rings after the refusals');
select is(tests.call_as('bob', 'public.respond_direct_call(' || tests.call_id() || ', ''accept'')')->'call'->>'status',
  'active', 'bob accepts');
select is(tests.call_as('bob', 'public.respond_direct_call(' || tests.call_id() || ', ''reject'')')->>'code',
  'not_ringing', 'an answered call cannot be rejected');
select is(tests.may_join_channel('carol', 'call:' || (select call->>'id' from started)), false,
  'carol cannot join the active call''s channel');

-- Ending: a late "missed" records the answered call as ended; ended stays ended.
select is(tests.call_as('alice', 'public.end_direct_call(' || tests.call_id() || ', ''missed'')')->'call'->>'status',
  'ended', 'a missed-timer end after the answer records ended');
select is(tests.call_as('bob', 'public.end_direct_call(' || tests.call_id() || ', ''failed'')')->'call'->>'status',
  'ended', 'an ended call does not change again');
select tests.refused('alice', 'select public.end_direct_call(' || tests.call_id() || ', ''active'')',
  '22023', 'Dati non validi: p_status.', 'an end to a live status is refused');
select tests.refused('bob', 'update public.calls set status = ''active''', '42501',
  'permission denied for table calls', 'a party cannot change the call row directly');

-- A ringing call nobody answers for a minute is missed and frees the callee.
update public.calls set status = 'ringing', ended_at = null, created_at = now() - interval '2 minutes';
select is(tests.call_as('carol', 'public.start_direct_call(' || tests.person('bob') || ')')->'call'->>'status',
  'ringing', 'a stale ring no longer keeps bob busy');
select is((select status from public.calls where caller_id = tests.uid('alice')), 'missed', 'the stale ring is missed');

-- Group rooms: at most five, only the room's people act on it.
select is(tests.call_as('alice', 'public.create_group_call(array[' || tests.person('bob') || ',' || tests.person('carol')
  || ',' || tests.person('erin') || ',' || tests.person('frank') || ',' || tests.person('gina') || '])')->>'code',
  'full', 'a room of six is refused');
select is(tests.call_as('alice', 'public.create_group_call(array[' || tests.person('dan') || '])')->>'code',
  'not_member', 'someone of another account cannot be invited');

create temporary table room as
select (tests.call_as('alice', 'public.create_group_call(array[' || tests.person('erin') || ',' || tests.person('frank')
  || '])')->'room'->>'id') as id;
create function tests.room_id() returns text
language sql as $$ select quote_literal(id) || '::uuid' from room $$;

select is(tests.call_as(who, 'public.' || operation)->>'code', code, label)
from (values
  ('gina', 'leave_group_call(' || tests.room_id() || ')', 'not_found', 'gina cannot leave a room she is not in'),
  ('gina', 'leave_group_call(' || tests.room_id() || ', ' || tests.person('erin') || ')', 'not_found',
   'gina cannot withdraw an invitation of a room she is not in'),
  ('gina', 'respond_group_call(' || tests.room_id() || ', ''join'')', 'not_found', 'gina cannot join uninvited'),
  ('erin', 'invite_to_group_call(' || tests.room_id() || ', ' || tests.person('gina') || ')', 'not_found',
   'erin, only invited, cannot invite'),
  ('erin', 'set_group_call_presenting(' || tests.room_id() || ', true)', 'not_found',
   'erin, only invited, cannot present')
) as t(who, operation, code, label);

select is(tests.call_as('erin', 'public.respond_group_call(' || tests.room_id() || ', ''join'')')->>'ok', 'true',
  'erin joins');
select is(tests.call_as('alice', 'public.invite_to_group_call(' || tests.room_id() || ', ' || tests.person('bob') || ')')
  ->>'ok', 'true', 'alice invites a fourth');
select is(tests.call_as('alice', 'public.invite_to_group_call(' || tests.room_id() || ', ' || tests.person('carol') || ')')
  ->>'ok', 'true', 'and a fifth');
select is(tests.call_as('erin', 'public.invite_to_group_call(' || tests.room_id() || ', ' || tests.person('gina') || ')')
  ->>'code', 'full', 'a sixth is refused');
select is(tests.call_as('erin', 'public.leave_group_call(' || tests.room_id() || ', ' || tests.person('alice') || ')')
  ->>'code', 'not_invited', 'a joined member cannot be removed by another');
select is(tests.call_as('erin', 'public.leave_group_call(' || tests.room_id() || ', ' || tests.person('frank') || ')')
  ->>'ok', 'true', 'an invitation is withdrawn');
select tests.allowed('erin', 'update public.call_room_participants set mic_enabled = false where user_id = auth.uid()',
  'erin mutes herself');
select is(tests.read_as('erin', 'select count(*)::text from public.call_room_participants where user_id = ' ||
  tests.person('alice') || ' and mic_enabled'), '1', 'the mute touches only her own row');

select is(tests.call_as(who, 'public.leave_group_call(' || tests.room_id() || ')')->>'ok', 'true', who || ' leaves')
from (values ('alice'), ('erin')) as t(who);
select is((select status from public.call_rooms), 'ended', 'the room ends with its last joined member');
select is((select count(*)::integer from public.call_room_participants where status = 'invited'), 0,
  'the open invitations end with it');

select * from finish();
rollback;
