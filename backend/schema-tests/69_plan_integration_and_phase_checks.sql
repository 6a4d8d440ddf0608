-- A started plan goes on by itself once its tasks are verified: each
-- verified task (a passed review, or a checklist a person approved by hand)
-- is queued for integration into the feature branch, a wholly integrated
-- phase is queued for its check with the criteria people approved by hand,
-- a check with a failed criterion blocks the phase, and once every phase is
-- verified the plan waits for the person who merges it, with a notice.
begin;
select * from no_plan();

select tests.new_user('alice');
select tests.new_account('Alfa', 'alice');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select tests.act_as_operator();
update projects set git_enabled = true where id = (select project from ids);
insert into agents (account_id, name) values (tests.account('Alfa'), 'Costruttore');
create function pg_temp.agent() returns uuid language sql stable as $$ select id from agents where name = 'Costruttore' $$;
create function pg_temp.plan() returns project_plans language sql stable as $$
  select * from project_plans where project_id = (select project from ids) order by version desc limit 1 $$;
create function pg_temp.task(p_name text) returns uuid language sql stable as $$
  select id from tasks where name = p_name and project_id = (select project from ids) $$;
create function pg_temp.kinds() returns text language sql stable as $$
  select coalesce((pg_temp.plan()).action ->> 'kind', '') || '/' || (pg_temp.plan()).action_status || ' then ' ||
    coalesce((select string_agg(a ->> 'kind', ',') from jsonb_array_elements((pg_temp.plan()).action_queue) a), '-') $$;
create temporary table claims (step text, claim jsonb);
grant select, insert on claims to authenticated;
-- Claims the plan's next action as alice and finishes it with the report or the error; answers its kind.
create function pg_temp.carry_out(p_step text, p_report jsonb, p_error text) returns text language sql as $$
  insert into claims select p_step,
    tests.read_as('alice', 'select claim_project_plan(' || quote_literal(tests.account('Alfa')) || ', null)')::jsonb;
  select tests.read_as('alice', format('select finish_project_plan_action(%L, %L, %L, %L)', (pg_temp.plan()).id,
    (select claim ->> 'token' from claims where step = p_step), p_report, p_error));
  select claim ->> 'kind' from claims where step = p_step $$;
-- The tester's review of the task passes (again).
create function pg_temp.review_passes(p_name text) returns void language sql as $$
  insert into office_task_reviews (task_id, project_id, account_id, status)
  values (pg_temp.task(p_name), (select project from ids), tests.account('Alfa'), 'running')
  on conflict (task_id) do update set status = 'running';
  update office_task_reviews set status = 'passed' where task_id = pg_temp.task(p_name) $$;
create function pg_temp.assignment() returns jsonb language sql stable as $$
  select jsonb_build_object('executorAgentId', pg_temp.agent(), 'reviewerAgentId', pg_temp.agent(), 'reason', 'ok') $$;
create function pg_temp.report(p_status text) returns jsonb language sql as $$
  select jsonb_build_object('summary', 'Fase controllata', 'checks', jsonb_build_array(jsonb_build_object(
    'criterion', 'Il tetto regge', 'status', p_status, 'coverage', 'complete', 'limitations', '[]'::jsonb,
    'evidence', 'ls tetto')), 'verifiedHead', 'abc') $$;

create temporary table doc as select jsonb_build_object('objective', 'Rifare il tetto', 'phases', jsonb_build_array(
  jsonb_build_object('key', 'p1', 'title', 'Fondazioni', 'tasks', jsonb_build_array(
    jsonb_build_object('key', 'k1', 'title', 'Scavo'), jsonb_build_object('key', 'k2', 'title', 'Muri'))),
  jsonb_build_object('key', 'p2', 'title', 'Copertura', 'tasks', jsonb_build_array(
    jsonb_build_object('key', 'k3', 'title', 'Tegole'))))) as document;
grant select on doc to authenticated;
select tests.allowed('alice', $$select save_project_plan_version((select project from ids), (select document from doc),
  pg_temp.agent(), null, null)$$, 'the plan is saved');
select tests.allowed('alice', $$select approve_project_plan((pg_temp.plan()).id, 1)$$, 'and approved');
select tests.allowed('alice', $$select request_project_plan_start((pg_temp.plan()).id, 1, 'p1', null)$$,
  'its first phase starts');
select is(array[pg_temp.carry_out('branch', null, null), pg_temp.carry_out('assign k1', pg_temp.assignment(), null),
                pg_temp.carry_out('assign k2', pg_temp.assignment(), null)],
  array['prepare_branch', 'assign_task', 'assign_task'], 'the branch and the assignments are done');
select is(pg_temp.kinds(), 'assign_task/completed then -', 'the plan waits for its tasks');

-- Verified tasks are queued for integration, each once.
select pg_temp.review_passes('Scavo');
select is(pg_temp.kinds(), 'integrate_task/pending then -', 'a passed review queues the task''s integration');
select is((pg_temp.plan()).action ->> 'task_id', pg_temp.task('Scavo')::text, 'for that task');
select pg_temp.review_passes('Scavo');
select is(pg_temp.kinds(), 'integrate_task/pending then -', 'a second pass while it waits queues nothing more');
select tests.act_as('alice');
select approve_task_review_checklist(tests.account('Alfa'), pg_temp.task('Muri'),
  (select updated_at from tasks where id = pg_temp.task('Muri')),
  '[{"id": "9b3d6a8e-9f55-4c43-b3c1-1b1e1c2f5a10", "text": "I muri sono dritti", "checked": true}]', null);
select tests.act_as_operator();
select is(pg_temp.kinds(), 'integrate_task/pending then integrate_task',
  'a checklist approved by hand queues the task''s integration after the first');
select is((select human_override from project_plan_tasks where task_key = 'k2'), '{"criteria": ["I muri sono dritti"]}',
  'with the criteria the person approved');
select tests.allowed('alice', $$select create_task_atomic(tests.account('Alfa'), (select project from ids), null,
  '{"name": "Fuori piano"}')$$, 'a task outside the plan is made');
select pg_temp.review_passes('Fuori piano');
select is(jsonb_array_length((pg_temp.plan()).action_queue), 1, 'a task of no plan queues nothing');

-- The phase's check follows the last integration of the phase.
select is(pg_temp.carry_out('integrate k1', null, null), 'integrate_task', 'the first task is integrated');
select is(((select integrated_at is not null from project_plan_tasks where task_key = 'k1'), pg_temp.kinds()),
  (true, 'integrate_task/pending then -'::text), 'its link says so, and the phase still waits for the second');
select is(pg_temp.carry_out('integrate k2 fails', null, 'Merge non riuscito'), 'integrate_task',
  'the second integration fails');
select is(pg_temp.kinds(), 'integrate_task/failed then -', 'a failed integration queues no check');
select tests.allowed('alice', $$select resume_project_plan_work((pg_temp.plan()).id, null)$$, 'the plan is resumed');
select is(pg_temp.carry_out('integrate k2', null, null), 'integrate_task', 'the second task is integrated');
select is(pg_temp.kinds(), 'phase_checkpoint/pending then -', 'the wholly integrated phase is checked next');
select is((pg_temp.plan()).action -> 'human_overrides', '[{"criteria": ["I muri sono dritti"]}]',
  'with the criteria approved by hand');

select is(pg_temp.carry_out('check p1 fails', pg_temp.report('failed'), null), 'phase_checkpoint',
  'the check finds a failed criterion');
select is((select claim -> 'action' -> 'phase' ->> 'key' from claims where step = 'check p1 fails'), 'p1',
  'the check''s lease names the phase');
select is((select (status, error, report ->> 'planVersion') from project_plan_phases where phase_key = 'p1'),
  ('blocked'::text, 'Fase controllata'::text, '1'::text), 'the phase is blocked, its report kept');

select pg_temp.review_passes('Scavo');
select is(pg_temp.carry_out('integrate k1 again', null, null), 'integrate_task', 'a task verified again is integrated again');
select is(pg_temp.carry_out('check p1', pg_temp.report('passed'), null), 'phase_checkpoint', 'and the phase checked again');
select is((select status from project_plan_phases where phase_key = 'p1'), 'verified', 'the phase is verified');
select is(((pg_temp.plan()).status, pg_temp.kinds()), ('approved'::text, 'phase_checkpoint/completed then -'::text),
  'with a phase left the plan is not ready');

-- The last phase.
select tests.allowed('alice', $$select request_project_plan_start((pg_temp.plan()).id, 1, 'p2', null)$$,
  'the second phase starts');
select is(pg_temp.carry_out('branch again', null, null), 'prepare_branch',
  'the feature branch, not recorded here, is prepared again first');
select is(pg_temp.carry_out('assign k3', pg_temp.assignment(), null), 'assign_task', 'then its task assigned');
select pg_temp.review_passes('Tegole');
select is(pg_temp.carry_out('integrate k3', null, null), 'integrate_task', 'its task is integrated');
select is(pg_temp.carry_out('check p2', pg_temp.report('not_tested'), null), 'phase_checkpoint',
  'a check with a criterion it could not test');
select is(((select status from project_plan_phases where phase_key = 'p2'), (pg_temp.plan()).status, pg_temp.kinds()),
  ('verified'::text, 'ready'::text, 'ready/pending then -'::text),
  'verifies the phase; every phase verified, the plan is ready for the final merge and says so');
select is(tests.read_as('alice', 'select claim_project_plan(' || quote_literal(tests.account('Alfa')) || ', null)')::jsonb
            ->> 'kind', 'ready', 'the notice is handed out');

select * from finish();
rollback;
