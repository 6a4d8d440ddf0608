-- What the persona's answers turn into. A proposed task with agents lands in
-- the queue column, where the agents and Autopilot take their work; one for
-- people only stays in the first column. A proposed delegation becomes an
-- autonomy action of the answer's owner only while their Autopilot is on for
-- the task's project: prepared (the rules' default) until approved, ready at
-- once under "execute", nothing under "observe".
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('mallory');
select tests.new_account('Alfa', 'alice');
select tests.new_account('Beta', 'mallory');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select tests.act_as('mallory');
select id from create_task_atomic(tests.account('Beta'), create_project('Altrove', null, tests.account('Beta')),
  null, '{"name": "Loro"}');
select tests.act_as_operator();
insert into agents (account_id, name) values (tests.account('Alfa'), 'Costruttore');
create function pg_temp.project() returns uuid language sql stable as $$ select project from ids $$;
create function pg_temp.agent() returns uuid language sql stable as $$
  select id from agents where name = 'Costruttore' $$;

-- Proposals ------------------------------------------------------------------------------

insert into office_brain_messages (account_id, user_id, project_id, role, content, actions)
values (tests.account('Alfa'), tests.uid('alice'), pg_temp.project(), 'assistant', 'Proposte',
  jsonb_build_array(
    jsonb_build_object('type', 'create_task', 'projectId', pg_temp.project(), 'title', 'Con agenti',
                       'agentIds', jsonb_build_array(pg_temp.agent())),
    jsonb_build_object('type', 'create_task', 'projectId', pg_temp.project(), 'title', 'Per persone')));
create function pg_temp.answer(p_content text) returns uuid language sql stable as $$
  select id from office_brain_messages where content = p_content $$;
create function pg_temp.board(p_name text) returns text language sql stable as $$
  select t.status || ' ' || coalesce(s.column_id, '-') from tasks t left join task_board_states s on s.task_id = t.id
  where t.name = p_name $$;

select tests.allowed('alice', format('select office_brain_apply_task_proposal(%L, 0), office_brain_apply_task_proposal(%L, 1)',
  pg_temp.answer('Proposte'), pg_temp.answer('Proposte')), 'alice applies both proposals');
select is(pg_temp.board('Con agenti'), 'da_fare da_fare', 'the task with agents is in the queue column, on the board too');
select is(pg_temp.board('Per persone'), 'backlog backlog', 'the task for people stays in the first column');
select is((select result ->> 'taskId' from office_brain_action_results where action_index = 0),
  (select id::text from tasks where name = 'Con agenti'), 'the proposal''s result names its task');

-- Delegations ----------------------------------------------------------------------------

create function pg_temp.task() returns uuid language sql stable as $$ select id from tasks where name = 'Con agenti' $$;
create function pg_temp.delegations(p_text text) returns jsonb language sql stable as $$
  select jsonb_build_array(
    jsonb_build_object('type', 'mission', 'projectId', pg_temp.project(), 'goal', 'Segui'),
    jsonb_build_object('type', 'delegate', 'projectId', pg_temp.project(), 'taskId', pg_temp.task(),
                       'instruction', p_text)) $$;
create function pg_temp.answer_with(p_content text) returns void language sql volatile as $$
  insert into office_brain_messages (account_id, user_id, project_id, role, content, actions)
  values (tests.account('Alfa'), tests.uid('alice'), pg_temp.project(), 'assistant', p_content,
          pg_temp.delegations(p_content)) $$;
create function pg_temp.actions_of(p_content text) returns text language sql stable as $$
  select coalesce(string_agg(concat_ws(' ', a.status, a.approved::text, a.action_index, a.action ->> 'instruction',
                                       (a.action ->> 'taskId' = pg_temp.task()::text)::text), '; '), 'none')
  from office_autonomy_actions a where a.message_id = pg_temp.answer(p_content) $$;

select pg_temp.answer_with('Autopilot spento');
select is(pg_temp.actions_of('Autopilot spento'), 'none', 'with Autopilot off an answer only proposes');

insert into office_autonomy_rules (account_id, user_id, project_id, enabled)
values (tests.account('Alfa'), tests.uid('alice'), pg_temp.project(), true);
select pg_temp.answer_with('Regole di base');
select is(pg_temp.actions_of('Regole di base'), 'prepared false 1 Regole di base true',
  'by the default rules the delegation waits prepared, at its place in the answer');
select is(tests.read_as('alice', format('select office_autonomy_claim(%L)', tests.account('Alfa'))), null,
  'nobody claims a prepared action');
select tests.allowed('alice', format(
  'update office_autonomy_actions set approved = true, status = ''ready'' where message_id = %L and status = ''prepared''',
  pg_temp.answer('Regole di base')), 'alice approves it');
select is(tests.read_as('alice', format('select office_autonomy_claim(%L) -> ''action'' ->> ''instruction''',
  tests.account('Alfa'))), 'Regole di base', 'once approved her computer claims it');

update office_autonomy_rules set rules = '{"delegate": "execute"}';
select pg_temp.answer_with('Fai da solo');
select is(pg_temp.actions_of('Fai da solo'), 'ready true 1 Fai da solo true', 'under "execute" it is ready at once');

update office_autonomy_rules set rules = '{"delegate": "observe"}';
select pg_temp.answer_with('Solo consigli');
select is(pg_temp.actions_of('Solo consigli'), 'none', 'under "observe" nothing is made');

update office_autonomy_rules set rules = '{}';
insert into office_brain_messages (account_id, user_id, project_id, role, content, actions)
values (tests.account('Alfa'), tests.uid('alice'), pg_temp.project(), 'assistant', 'Altrui',
  (select jsonb_build_array(jsonb_build_object('type', 'delegate', 'taskId', t.id, 'instruction', 'Prendi'))
   from tasks t where t.account_id = tests.account('Beta') limit 1));
select is(pg_temp.actions_of('Altrui'), 'none', 'a delegation of another account''s task makes nothing');

select * from finish();
rollback;
