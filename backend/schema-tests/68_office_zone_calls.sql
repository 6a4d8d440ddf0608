-- Zone calls of the office floor and the rings of people at work: a person
-- joins only the zone call of the zone they sit in, a full zone refuses one
-- more, moving to another zone leaves the first call, and nobody outside
-- the account reads who is working on what.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.new_account('Beta', 'dan');
select tests.read_as('alice', format('select office_get_structure(%L)::text', tests.account('Alfa')));

create function pg_temp.room() returns uuid language sql as $$
  select id from office_rooms where name = 'Open space' $$;
create function pg_temp.sid(p_name text) returns uuid language sql as $$ select md5(p_name)::uuid $$;
create function pg_temp.join(p_zone text, p_capacity integer default null) returns text language sql as $$
  select format('select join_zone_call(%L, %L)', p_zone, p_capacity) $$;
create function pg_temp.joined(p_name text) returns jsonb language plpgsql as $$
declare
  result jsonb;
begin
  perform tests.act_as(p_name);
  result := join_zone_call('zone:table', 2);
  perform tests.act_as_operator();
  return result;
end
$$;

-- Two zones: a table of two and a lounge.
update office_presentation_documents
set value = value || '[{"id": "table", "type": "meeting", "seats": [{"id": "table-a"}, {"id": "table-b"}, {"id": "table-c"}]},
                       {"id": "sofa", "type": "lounge", "seats": [{"id": "sofa", "shared": true}]}]'::jsonb
where room_id = pg_temp.room() and kind = 'furniture';

select tests.allowed(who, format($$select office_enter_room(%L, %L)$$, pg_temp.room(), pg_temp.sid(who)), who || ' enters')
from (values ('alice'), ('bob'), ('carol')) as t(who);
select tests.allowed(who, format($$select office_set_session_seat(%L, %L, null)$$, pg_temp.sid(who), seat), who || ' sits down')
from (values ('alice', 'table-a'), ('bob', 'table-b'), ('carol', 'table-c')) as t(who, seat);

select is(pg_temp.joined('alice') ->> 'ok', 'true', 'alice joins the call of the table she sits at');
select is(pg_temp.joined('alice') -> 'room' ->> 'id', pg_temp.joined('bob') -> 'room' ->> 'id',
  'a second join keeps her in it, and bob joins the same room');
select is(pg_temp.joined('carol'), '{"ok": false, "code": "full"}'::jsonb, 'a third person does not fit a zone of two');
select is(tests.read_as('dan', $$select join_zone_call('zone:table')::text$$), '{"ok": false, "code": "not_in_zone"}',
  'someone of another account, seated nowhere there, joins nothing');
select is(tests.read_as('carol', $$select join_zone_call('zone:sofa')::text$$), '{"ok": false, "code": "not_in_zone"}',
  'nor does anyone join a zone they do not sit in');
select tests.refused('alice', pg_temp.join('table'), '22023', 'Dati non validi: p_zone_key.', 'a key names a zone');

-- Moving to the lounge leaves the table's call; the table's room ends with its last person.
select tests.allowed('alice', format($$select office_set_session_seat(%L, 'sofa', null)$$, pg_temp.sid('alice')),
  'alice moves to the lounge');
select is(tests.read_as('alice', $$select join_zone_call('zone:sofa')->>'ok'$$), 'true', 'and joins its call');
select is((select p.status from call_room_participants p join call_rooms r on r.id = p.room_id
           where r.zone_key = 'zone:table' and p.user_id = tests.uid('alice')), 'left',
  'her place in the table''s call is given up');
-- Bob stands up without a word to the call: his place is freed for carol.
select tests.allowed('bob', format($$select office_set_session_seat(%L, 'sofa', null)$$, pg_temp.sid('bob')),
  'bob moves to the lounge too');
select is(pg_temp.joined('carol') ->> 'ok', 'true', 'carol takes the place bob no longer sits in');
select is((select p.status from call_room_participants p join call_rooms r on r.id = p.room_id
           where r.zone_key = 'zone:table' and r.status = 'active' and p.user_id = tests.uid('bob')), 'left',
  'bob is no longer counted at the table');
select is(tests.read_as('bob', $$select join_zone_call('zone:sofa')->>'ok'$$), 'true', 'bob joins the lounge''s call');
select is(tests.read_as('carol', $$select join_zone_call('zone:sofa')::text$$), '{"ok": false, "code": "not_in_zone"}',
  'carol, still at the table, does not join the lounge''s');

-- Who works on a running task.
insert into projects (account_id, name) values (tests.account('Alfa'), 'Cantiere');
insert into agents (account_id, name) values (tests.account('Alfa'), 'Muratore');
insert into tasks (account_id, project_id, task_number, name, progress)
select tests.account('Alfa'), id, n, 'Compito ' || n, 10 * n from projects, generate_series(1, 2) as n
where name = 'Cantiere';
insert into task_assignees (task_id, user_id) select id, tests.uid('bob') from tasks where name = 'Compito 1';
insert into task_assignees (task_id, user_id) select id, tests.uid('carol') from tasks where name = 'Compito 2';
insert into task_agent_assignees (task_id, agent_id)
select t.id, a.id from tasks t, agents a where t.name = 'Compito 1' and a.name = 'Muratore';
insert into task_executions (task_id, project_id, status)
select id, project_id, 'running' from tasks where name = 'Compito 1';
insert into task_executions (task_id, project_id, status)
select id, project_id, 'completed' from tasks where name = 'Compito 2';

select is(tests.read_as('alice', format($$select string_agg((w->>'kind') || ':' || (w->>'task_name') || ':' || (w->>'progress'),
    ',' order by w->>'kind') from office_get_working_members(%L) w$$, tests.account('Alfa'))),
  'agent:Compito 1:10,human:Compito 1:10', 'the running task''s person and agent are at work; a finished one is not');
select tests.refused('dan', format('select office_get_working_members(%L)', tests.account('Alfa')), '42501',
  'Non fai parte di questo account.', 'another account reads nobody''s work');

select * from finish();
rollback;
