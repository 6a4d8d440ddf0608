-- Inviting the persona seats it even when the account's persona member was
-- never read. The persona's turn at a creative table carries the knowledge every reader
-- of the table shares: the project, its shared tasks (not a personal one),
-- the readers and a content hash per source; another agent gets none. An
-- agent's image material must name its file like the table names it.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.act_as('alice');
select create_project('Atlante', 'idee per la mappa', tests.account('Alfa'));
select tests.act_as_operator();
insert into project_members (project_id, user_id) select id, tests.uid('bob') from projects where account_id = tests.account('Alfa');
insert into agents (account_id, name, description, provider, model, created_by)
values (tests.account('Alfa'), 'Musa', 'ispira il gruppo', 'scripted', 'scripted', tests.uid('alice'));
insert into tasks (account_id, project_id, task_number, name, description)
select tests.account('Alfa'), id, 901, 'Sentiero del faro', 'tre tappe' from projects where name = 'Atlante';
insert into tasks (account_id, project_id, user_id, task_number, name, work_context)
select tests.account('Alfa'), id, tests.uid('alice'), 902, 'Nota privata', 'personal' from projects where name = 'Atlante';

create function pg_temp.project() returns uuid language sql as $$ select id from projects where name = 'Atlante' $$;
create function pg_temp.persona() returns uuid language sql as $$
  select id from agents where account_id = tests.account('Alfa') and is_tobbin $$;
create function pg_temp.musa() returns uuid language sql as $$ select id from agents where name = 'Musa' $$;
create function pg_temp.session() returns uuid language sql as $$
  select id from brainstorming_sessions where account_id = tests.account('Alfa') $$;
create function pg_temp.claim(p_agent uuid, p_execution text) returns text language sql as $$
  select tests.read_as('alice', format($q$select office_claim_brainstorming_agent_turn(%L,
    '00000000-0000-0000-0000-00000000a001', %L, %L)::text$q$, pg_temp.session(), p_agent, p_execution))
$$;
create function pg_temp.knowledge(p_agent uuid, p_execution text) returns jsonb language sql as $$
  select tests.read_as('alice', format($q$select (office_get_brainstorming_turn_context(%L,
    '00000000-0000-0000-0000-00000000a001', %L, %L) -> 'knowledge')::text$q$, pg_temp.session(), p_agent, p_execution))::jsonb
$$;

select tests.read_as('alice', format($$select office_start_brainstorming('Mappa', array[%L]::uuid[], %L)::text$$,
  pg_temp.musa(), pg_temp.project()));
select is((select count(*)::int from agents where account_id = tests.account('Alfa') and is_tobbin), 0,
  'the account''s persona was never read');
select tests.read_as('alice', format($$select office_set_brainstorming_tobbin(%L, true)::text$$, pg_temp.session()));
select is((select count(*)::int from brainstorming_seats s join agents a on a.id = s.agent_id
           where s.session_id = pg_temp.session() and a.is_tobbin), 1, 'inviting it seats it all the same');
select tests.read_as('bob', format($$select office_touch_brainstorming_view(%L, '00000000-0000-0000-0000-0000000000b0')::text$$,
  pg_temp.session()));
select tests.read_as('bob', format($$select office_send_brainstorming_message(%L, '00000000-0000-0000-0000-00000000a001',
  'Tobbin, che cosa sappiamo?', '{}', 'text')::text$$, pg_temp.session()));
select is(pg_temp.claim(pg_temp.persona(), '00000000-0000-0000-0000-0000000e0001'), 'true', 'alice runs the persona');
select is(pg_temp.claim(pg_temp.musa(), '00000000-0000-0000-0000-0000000e0002'), 'true', 'and Musa');

select is((select jsonb_agg(s ->> 'id' order by s ->> 'id')
           from jsonb_array_elements(pg_temp.knowledge(pg_temp.persona(), '00000000-0000-0000-0000-0000000e0001') -> 'sources') s),
  (select jsonb_agg(x order by x) from (select 'project:' || pg_temp.project() x
     union all select 'task:' || id from tasks where name = 'Sentiero del faro') ids),
  'the persona knows the project and its shared task, not the personal one');
select is(pg_temp.knowledge(pg_temp.persona(), '00000000-0000-0000-0000-0000000e0001') -> 'readerIds',
  (select to_jsonb(array_agg(id order by id)) from unnest(array[tests.uid('alice'), tests.uid('bob')]) id),
  'its readers are the people who can read the table: the project''s members, not carol');
select is((select s ->> 'href' from jsonb_array_elements(
             pg_temp.knowledge(pg_temp.persona(), '00000000-0000-0000-0000-0000000e0001') -> 'sources') s
           where s ->> 'kind' = 'task'),
  (select '/projects/' || project_id || '/tasks/' || id from tasks where name = 'Sentiero del faro'),
  'a source links to its page');
select is(pg_temp.knowledge(pg_temp.musa(), '00000000-0000-0000-0000-0000000e0002'), 'null'::jsonb,
  'another agent gets no knowledge');

-- A change of a source changes its hash; a new member of the project changes the readers.
create temp table before_change as
  select pg_temp.knowledge(pg_temp.persona(), '00000000-0000-0000-0000-0000000e0001') as k;
update tasks set description = 'quattro tappe' where name = 'Sentiero del faro';
insert into project_members (project_id, user_id) values (pg_temp.project(), tests.uid('carol'));
select isnt((select s ->> 'content_hash' from before_change, jsonb_array_elements(k -> 'sources') s where s ->> 'kind' = 'task'),
  (select s ->> 'content_hash' from jsonb_array_elements(
     pg_temp.knowledge(pg_temp.persona(), '00000000-0000-0000-0000-0000000e0001') -> 'sources') s where s ->> 'kind' = 'task'),
  'the edited task has a new hash');
select is(jsonb_array_length(pg_temp.knowledge(pg_temp.persona(), '00000000-0000-0000-0000-0000000e0001') -> 'readerIds'), 3,
  'carol joins the readers');

-- Musa's images: named as the table names them, of a listed type and size.
create function pg_temp.finish(p_material jsonb) returns text language sql as $$
  select tests.read_as('alice', format($q$select office_finish_brainstorming_agent_turn(%L,
    '00000000-0000-0000-0000-00000000a001', %L, '00000000-0000-0000-0000-0000000e0002', 'Ecco', %L::jsonb, '[]', null)::text$q$,
    pg_temp.session(), pg_temp.musa(), jsonb_build_array(p_material)))
$$;
create function pg_temp.image(p_type text, p_file text, p_size bigint) returns jsonb language sql as $$
  select jsonb_build_object('id', '00000000-0000-0000-0000-0000000001aa', 'kind', 'proposal', 'title', 'Faro', 'body', '',
    'image_storage_path', tests.account('Alfa') || '/' || pg_temp.session() || '/00000000-0000-0000-0000-0000000001aa/brainstorming/' || p_file,
    'file_name', p_file, 'content_type', p_type, 'byte_size', p_size)
$$;
select throws_ok(format('select pg_temp.finish(%L)', pg_temp.image(t, f, n)), '23514', null, label)
from (values ('image/svg+xml', 'proposal.png', 10::bigint, 'another type is refused'),
             ('image/png', 'proposal.jpg', 10, 'a name of another type is refused'),
             ('image/png', 'proposal.png', 0, 'an empty image is refused'),
             ('image/png', 'proposal.png', 10485761, 'an image over 10 MiB is refused')) as t(t, f, n, label);
select is(pg_temp.finish(pg_temp.image('image/jpeg', 'proposal.jpg', 2048)), 'true', 'a JPEG of 2 KiB is stored');
select is((select content_type || ' ' || byte_size from brainstorming_materials where id = '00000000-0000-0000-0000-0000000001aa'),
  'image/jpeg 2048', 'with its type and size');

select * from finish();
rollback;
