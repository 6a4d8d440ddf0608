-- Only the people of an open call may join its private signalling channel
-- "call:<id>" and broadcast there, for direct calls and group rooms alike.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.new_account('Beta', 'dan');

insert into public.calls (id, account_id, caller_id, callee_id, status) values
  ('00000000-0000-4000-8000-00000000c001', tests.account('Alfa'), tests.uid('alice'), tests.uid('bob'), 'active'),
  ('00000000-0000-4000-8000-00000000c002', tests.account('Alfa'), tests.uid('alice'), tests.uid('bob'), 'ended');
insert into public.call_rooms (id, account_id) values
  ('00000000-0000-4000-8000-00000000a001', tests.account('Alfa'));
insert into public.call_room_participants (room_id, user_id, status) values
  ('00000000-0000-4000-8000-00000000a001', tests.uid('alice'), 'joined'),
  ('00000000-0000-4000-8000-00000000a001', tests.uid('carol'), 'invited'),
  ('00000000-0000-4000-8000-00000000a001', tests.uid('bob'), 'left');

select is(tests.may_join_channel(who, topic), allowed, who || (case when allowed then ' joins ' else ' may not join ' end) || label)
from (values
  ('alice', 'call:00000000-0000-4000-8000-00000000c001', true, 'her direct call'),
  ('bob', 'call:00000000-0000-4000-8000-00000000c001', true, 'the call he answered'),
  ('carol', 'call:00000000-0000-4000-8000-00000000c001', false, 'a call of two others'),
  ('dan', 'call:00000000-0000-4000-8000-00000000c001', false, 'a call of another account'),
  ('alice', 'call:00000000-0000-4000-8000-00000000c002', false, 'an ended call'),
  ('carol', 'call:00000000-0000-4000-8000-00000000a001', true, 'the room she is invited to'),
  ('bob', 'call:00000000-0000-4000-8000-00000000a001', false, 'the room he left'),
  ('alice', 'call:not-a-uuid', false, 'a malformed topic'),
  ('alice', 'other:00000000-0000-4000-8000-00000000c001', false, 'another channel with the call''s id')
) as t(who, topic, allowed, label);

select is(tests.may_write_channel('bob', 'call:00000000-0000-4000-8000-00000000c001'), true, 'bob broadcasts in his call');
select is(tests.may_write_channel('carol', 'call:00000000-0000-4000-8000-00000000c001'), false, 'carol cannot broadcast there');

select is(tests.read_as('carol', $$select count(*)::text from public.call_room_participants$$), '3',
  'carol sees the room''s participants');
select is(tests.read_as('bob', $$select count(*)::text from public.call_rooms$$), '0', 'bob no longer sees the room he left');
select is(tests.read_as('carol', $$select count(*)::text from public.calls$$), '0', 'carol sees no call of others');
select tests.allowed('carol', $$update public.call_room_participants set mic_enabled = false
  where user_id = auth.uid()$$, 'carol mutes herself');
select tests.refused('carol', $$update public.call_room_participants set presenting = true where user_id = auth.uid()$$,
  '42501', 'permission denied for table call_room_participants', 'carol cannot change other fields directly');

select * from finish();
rollback;
