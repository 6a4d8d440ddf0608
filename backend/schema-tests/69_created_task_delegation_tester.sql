-- Applying a persona's task proposal that delegates the new task makes a
-- ready action for the autonomy runner; the task is linked to the tester
-- the applying person chose for the project's Autopilot, so the run finds
-- its tester. Without a chosen tester nothing is linked.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select tests.act_as_operator();
insert into agents (account_id, name) values (tests.account('Alfa'), 'Costruttore'), (tests.account('Alfa'), 'Verificatore');
create function pg_temp.agent(p_name text) returns uuid language sql stable as $$
  select id from agents where name = p_name $$;
insert into office_autonomy_rules (account_id, user_id, project_id, enabled, tester_agent_id)
values (tests.account('Alfa'), tests.uid('alice'), (select project from ids), false, pg_temp.agent('Verificatore'));
-- One proposal each for alice and bob, as the persona answered them.
insert into office_brain_messages (account_id, user_id, project_id, role, content, actions)
select tests.account('Alfa'), tests.uid(who), (select project from ids), 'assistant', 'Proposta',
  jsonb_build_array(jsonb_build_object('type', 'create_task', 'projectId', (select project from ids), 'title', title,
    'checklist', '["Il file esiste"]'::jsonb, 'agentIds', jsonb_build_array(pg_temp.agent('Costruttore')),
    'instruction', 'Scrivi il file'))
from (values ('alice', 'Indice'), ('bob', 'Sommario')) as proposals(who, title);
create function pg_temp.message(p_user text) returns uuid language sql stable as $$
  select id from office_brain_messages where user_id = tests.uid(p_user) $$;
create function pg_temp.link(p_title text) returns text language sql stable as $$
  select coalesce((select r.user_id::text || ' ' || coalesce(r.tester_agent_id::text, '-') || ' ' || r.status
                   from office_task_reviews r join tasks t on t.id = r.task_id where t.name = p_title), 'none') $$;

select tests.allowed('alice', format('select office_brain_apply_task_proposal(%L, 0)', pg_temp.message('alice')),
  'alice applies her proposal');
select is((select (status, execution, action ->> 'type') from office_autonomy_actions where user_id = tests.uid('alice')),
  ('ready'::text, 'created_task'::text, 'delegate'::text), 'a ready delegation of the new task follows');
select is(pg_temp.link('Indice'), tests.uid('alice')::text || ' ' || pg_temp.agent('Verificatore')::text || ' idle',
  'the new task is linked to alice''s Autopilot tester, on her record');
select is(tests.read_as('alice', format('select office_autonomy_claim_created_task(%L) -> ''action'' ->> ''taskId''',
  tests.account('Alfa'))), (select id::text from tasks where name = 'Indice'), 'her computer claims the delegation');

select tests.allowed('bob', format('select office_brain_apply_task_proposal(%L, 0)', pg_temp.message('bob')),
  'bob, who chose no tester, applies his');
select is(pg_temp.link('Sommario'), 'none', 'nothing is linked for him');

select * from finish();
rollback;
