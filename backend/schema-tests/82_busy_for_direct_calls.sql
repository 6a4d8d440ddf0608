-- Who is busy for a direct call: the people of a ringing or active direct
-- call and of a group room, not the people talking at the table they sit at.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol', 'dan');
select tests.read_as('alice', format('select office_get_structure(%L)::text', tests.account('Alfa')));

create function pg_temp.room() returns uuid language sql as $$
  select id from office_rooms where name = 'Open space' $$;
create function pg_temp.sid(p_name text) returns uuid language sql as $$ select md5(p_name)::uuid $$;
create function pg_temp.call(p_caller text, p_callee text) returns jsonb language sql as $$
  select tests.read_as(p_caller, format('select start_direct_call(%L)::text', tests.uid(p_callee)))::jsonb $$;

update office_presentation_documents
set value = value || '[{"id": "table", "type": "meeting", "seats": [{"id": "table-a"}, {"id": "table-b"}]}]'::jsonb
where room_id = pg_temp.room() and kind = 'furniture';
select tests.allowed(who, format($$select office_enter_room(%L, %L)$$, pg_temp.room(), pg_temp.sid(who)), who || ' enters')
from (values ('alice'), ('bob')) as t(who);
select tests.allowed(who, format($$select office_set_session_seat(%L, %L, null)$$, pg_temp.sid(who), seat), who || ' sits down')
from (values ('alice', 'table-a'), ('bob', 'table-b')) as t(who, seat);
select is(tests.read_as(who, $$select join_zone_call('zone:table')->>'ok'$$), 'true', who || ' is in the table''s call')
from (values ('alice'), ('bob')) as t(who);

-- Carol reaches bob at his table; while it rings he is busy for dan.
select is(pg_temp.call('carol', 'bob')->'call'->>'status', 'ringing', 'a table call does not keep bob busy');
select is(pg_temp.call('dan', 'bob')->>'code', 'busy', 'the ringing direct call does');
select is(tests.read_as('carol', format('select end_direct_call(%L)->''call''->>''status''',
  (select id from calls where callee_id = tests.uid('bob')))), 'ended', 'carol hangs up');

-- A group room keeps its joined people busy, not those only invited.
select is(tests.read_as('alice', format('select create_group_call(array[%L]::uuid[])->>''ok''', tests.uid('carol'))),
  'true', 'alice opens a group room inviting carol');
select is(pg_temp.call('dan', who)->>'code', code, who || ' for dan: ' || coalesce(code, 'rings'))
from (values ('alice', 'busy'), ('carol', null)) as t(who, code);

select * from finish();
rollback;
