-- Starting an approved plan makes its root task and the phase's board tasks
-- and queues the plan worker's actions: the feature branch, then one
-- assignment per new task. Each action is a lease; finishing one well makes
-- the next pending, an assignment names the task's agent, a failure waits
-- for a resume. Only the project's members start, claim and finish.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select tests.act_as_operator();
update projects set git_enabled = true where id = (select project from ids);
insert into agents (account_id, name) values (tests.account('Alfa'), 'Costruttore');
create function pg_temp.agent() returns uuid language sql stable as $$ select id from agents where name = 'Costruttore' $$;
create function pg_temp.plan() returns project_plans language sql stable as $$
  select * from project_plans where project_id = (select project from ids) order by version desc limit 1 $$;
create function pg_temp.claim(p_user text) returns jsonb language sql as $$
  select tests.read_as(p_user, 'select claim_project_plan(' || quote_literal(tests.account('Alfa')) || ', null)')::jsonb $$;
create function pg_temp.finish(p_user text, p_token text, p_report jsonb, p_error text) returns boolean
language sql as $$
  select tests.read_as(p_user, format('select finish_project_plan_action(%L, %L, %L, %L)',
    (pg_temp.plan()).id, p_token, p_report, p_error))::boolean $$;

create temporary table doc as select jsonb_build_object('objective', 'Rifare il tetto', 'phases', jsonb_build_array(
  jsonb_build_object('key', 'p1', 'title', 'Fondazioni', 'tasks', jsonb_build_array(
    jsonb_build_object('key', 'k1', 'title', 'Scavo', 'description', 'Scavare', 'startDate', '2027-01-04',
                       'endDate', '2027-01-08', 'dependsOnKeys', '[]'::jsonb),
    jsonb_build_object('key', 'k2', 'title', 'Muri', 'dependsOnKeys', '["k1"]'::jsonb))),
  jsonb_build_object('key', 'p2', 'title', 'Copertura', 'tasks', jsonb_build_array(
    jsonb_build_object('key', 'k3', 'title', 'Tegole'))))) as document;
grant select on doc to authenticated;

select tests.refused('alice', $$select save_project_plan_version((select project from ids), '{"phases": []}', null, null, null)$$,
  'PJ026', 'Il piano non contiene fasi.', 'a version without phases is refused');
select tests.allowed('alice', $$select save_project_plan_version((select project from ids), (select document from doc),
  pg_temp.agent(), 'Prima stesura', null)$$, 'the first version is saved');
select tests.refused('bob', $$select save_project_plan_version((select project from ids), (select document from doc), null, null, null)$$,
  'PJ009', 'Il piano è stato modificato da un altro membro. Ricarica il piano.', 'a stale base version is refused');
select is(((pg_temp.plan()).version, (pg_temp.plan()).status, (pg_temp.plan()).revision_note),
  (1, 'draft'::text, 'Prima stesura'::text), 'it starts as a draft with its note');

select tests.refused('alice', $$select request_project_plan_start((pg_temp.plan()).id, 1, 'p1', null)$$,
  'PJ022', 'Il piano deve essere approvato prima di essere avviato.', 'a draft does not start');
select tests.allowed('alice', $$select approve_project_plan((pg_temp.plan()).id, 1)$$, 'the owner approves');
select tests.refused('bob', $$select request_project_plan_start((pg_temp.plan()).id, 1, 'p9', null)$$,
  'PJ025', 'Fase o attività del piano non trovata.', 'an unknown phase is refused');
select tests.refused('carol', $$select request_project_plan_start((pg_temp.plan()).id, 1, 'p1', null)$$,
  'PJ010', 'Piano non trovato.', 'someone outside the account cannot start it');
select tests.allowed('bob', $$select request_project_plan_start((pg_temp.plan()).id, 1, 'p1', null)$$,
  'a member starts the first phase');

select is((select name from tasks where id = (pg_temp.plan()).root_task_id), 'Piano · Rifare il tetto',
  'the root task is made');
select is((select string_agg(pt.task_key || '=' || t.name, ', ' order by pt.task_key) from project_plan_tasks pt
           join tasks t on t.id = pt.task_id where pt.plan_id = (pg_temp.plan()).id),
  'k1=Scavo, k2=Muri', 'a board task is linked to each task of the phase, none to the later phase');
select is((select (start_date, end_date)::text from tasks where name = 'Scavo'), '(2027-01-04,2027-01-08)',
  'the task keeps its dates');
select is((select count(*)::int from task_dependencies d join tasks a on a.id = d.task_id
           join tasks b on b.id = d.depends_on_task_id where a.name = 'Muri' and b.name = 'Scavo'), 1,
  'a prerequisite of the plan is a dependency on the board');
select is((select status from project_plan_phases where plan_id = (pg_temp.plan()).id and phase_key = 'p1'), 'active',
  'the phase is active');
select is((pg_temp.plan()).start_requests -> 'p1', '{"version": 1}', 'the request names the version');
select is(((pg_temp.plan()).action ->> 'kind', (pg_temp.plan()).action_status,
           (select string_agg(a ->> 'kind', ',') from jsonb_array_elements((pg_temp.plan()).action_queue) a)),
  ('prepare_branch'::text, 'pending'::text, 'assign_task,assign_task'::text),
  'the feature branch comes first, then one assignment per new task');

select tests.allowed('alice', $$select request_project_plan_start((pg_temp.plan()).id, 1, 'p1', null)$$,
  'asking again changes nothing');
select is((select count(*)::int from project_plan_tasks where plan_id = (pg_temp.plan()).id), 2, 'no task is made twice');
select is(jsonb_array_length((pg_temp.plan()).action_queue), 2, 'no action is queued twice');

create temporary table claims (step text, claim jsonb);
insert into claims select 'branch', pg_temp.claim('alice');
select is((select (claim ->> 'kind', claim -> 'action' -> 'task' ->> 'id') from claims where step = 'branch'),
  ('prepare_branch'::text, (pg_temp.plan()).root_task_id::text), 'the branch lease hands out the root task');
select is(pg_temp.claim('bob'), null, 'nobody else gets the held lease');
select tests.refused('carol', $$select claim_project_plan(tests.account('Alfa'), null)$$, '42501',
  'Non fai parte di questo account.', 'someone outside the account claims nothing');
select is(pg_temp.finish('alice', gen_random_uuid()::text, null, null), false, 'another token is refused');
select is(pg_temp.finish('alice', (select claim ->> 'token' from claims where step = 'branch'), null, null), true,
  'the branch action finishes');
select is(((pg_temp.plan()).action ->> 'kind', (pg_temp.plan()).action ->> 'task_id', (pg_temp.plan()).action_status),
  ('assign_task'::text, (select id::text from tasks where name = 'Scavo'), 'pending'::text),
  'the first assignment is next');

insert into claims select 'assign', pg_temp.claim('bob');
select is((select claim -> 'action' -> 'phase' ->> 'title' from claims where step = 'assign'), 'Fondazioni',
  'the assignment lease names the phase');
select is(pg_temp.finish('bob', (select claim ->> 'token' from claims where step = 'assign'),
  jsonb_build_object('executorAgentId', pg_temp.agent(), 'reviewerAgentId', pg_temp.agent(), 'reason', 'ok'), null), true,
  'the assignment finishes');
select is((select count(*)::int from task_agent_assignees g join tasks t on t.id = g.task_id
           where t.name = 'Scavo' and g.agent_id = pg_temp.agent()), 1, 'the executor is the task''s agent');
select is((select reviewer_agent_id from project_plan_tasks where task_key = 'k1'), pg_temp.agent(),
  'the reviewer is kept on the link');

insert into claims select 'fail', pg_temp.claim('bob');
select is(pg_temp.finish('bob', (select claim ->> 'token' from claims where step = 'fail'), null, 'Modello assente'), true,
  'a failed assignment finishes');
select is(((pg_temp.plan()).action_status, (pg_temp.plan()).worker_error,
           (select assignment_error from project_plan_tasks where task_key = 'k2')),
  ('failed'::text, 'Modello assente'::text, 'Modello assente'::text), 'the failure is kept on the plan and the link');
select is(pg_temp.claim('alice'), null, 'a failed action is not handed out again by itself');
select tests.allowed('alice', $$select resume_project_plan_work((pg_temp.plan()).id, null)$$, 'the plan is resumed');
select is(((pg_temp.plan()).action ->> 'kind', (pg_temp.plan()).action_status, (pg_temp.plan()).worker_error),
  ('assign_task'::text, 'pending'::text, null::text), 'the failed action is pending again');

select * from finish();
rollback;
