-- The persona's snapshot names the projects and tasks the caller may read,
-- each task with its column, and the account's columns with their roles.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('mallory');
select tests.new_account('Alfa', 'alice');
select tests.new_account('Beta', 'mallory');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select id from create_task_atomic(tests.account('Alfa'), (select project from ids), null, '{"name": "Tetto"}');
select id from open_temporary_task(tests.account('Alfa'), (select project from ids), 'Domanda', 'tobbin_request',
  null, null, null, 'personal', '[]');
select tests.act_as('mallory');
select id from create_task_atomic(tests.account('Beta'), create_project('Altrove', null, tests.account('Beta')),
  null, '{"name": "Loro"}');
select tests.act_as_operator();

create function pg_temp.snapshot(p_user text, p_account text) returns jsonb language sql volatile as $$
  select tests.read_as(p_user, format('select office_brain_snapshot(%L)::text', tests.account(p_account)))::jsonb $$;

select is((select string_agg(t ->> 'name' || ' ' || (t ->> 'status'), ', ') from jsonb_array_elements(
  pg_temp.snapshot('alice', 'Alfa') -> 'tasks') t), 'Tetto backlog',
  'alice''s snapshot has her task in its column, without the temporary one');
select is((select string_agg(p ->> 'name', ', ') from jsonb_array_elements(pg_temp.snapshot('alice', 'Alfa') -> 'projects') p),
  'Casa', 'and her project');
select ok(exists (select 1 from jsonb_array_elements(pg_temp.snapshot('alice', 'Alfa') -> 'columns') c
                  where c ->> 'agent_role' = 'done'), 'the account''s columns say which are done');
select is((select string_agg(t ->> 'name', ', ') from jsonb_array_elements(pg_temp.snapshot('mallory', 'Beta') -> 'tasks') t),
  'Loro', 'another account''s snapshot has only its own tasks');
select tests.refused('mallory', format('select office_brain_snapshot(%L)', tests.account('Alfa')), null, null,
  'nobody reads another account''s snapshot');

select * from finish();
rollback;
