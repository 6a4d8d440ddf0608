-- Board tasks that drifted from the newest plan version: renamed away from
-- the plan task's title, linked to a plan task the plan dropped or moved to
-- another phase, or waiting on a prerequisite that was archived. Reused
-- tasks keep their own names and correction tasks are not in the document.
-- Only readers of the project may ask; existing plan rows stay valid.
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

insert into tasks (account_id, project_id, user_id, task_number, name, archived_at)
select tests.account('Alfa'), project, tests.uid('alice'), n, name, archived from ids,
  (values (1, 'Scavo', null::timestamptz), (2, 'Muri nuovi', null), (3, 'Vecchio', null), (4, 'Tetto', null),
          (5, 'Intonaco', null), (6, 'Impianti', now()), (7, 'Rilievo esistente', null), (8, 'Correzione', null)) as t(n, name, archived);
create function pg_temp.task(p_name text) returns uuid language sql stable as $$ select id from tasks where name = p_name $$;

select lives_ok($$insert into project_plans (project_id, version, status) select project, 1, 'approved' from ids$$,
  'a plan approved before the wider status list stays valid');
insert into project_plans (project_id, version, status, document)
select project, 2, 'active', jsonb_build_object('phases', jsonb_build_array(
  jsonb_build_object('key', 'p1', 'title', 'Fondazioni', 'tasks', jsonb_build_array(
    jsonb_build_object('key', 'k1', 'title', 'Scavo', 'dependsOnKeys', '[]'::jsonb),
    jsonb_build_object('key', 'k2', 'title', 'Muri', 'dependsOnKeys', '[]'::jsonb),
    jsonb_build_object('key', 'k5', 'title', 'Intonaco', 'dependsOnKeys', '["k6"]'::jsonb),
    jsonb_build_object('key', 'k6', 'title', 'Impianti', 'dependsOnKeys', '[]'::jsonb),
    jsonb_build_object('key', 'k7', 'title', 'Rilievo', 'existingTaskId', pg_temp.task('Rilievo esistente')))),
  jsonb_build_object('key', 'p2', 'title', 'Copertura', 'tasks', jsonb_build_array(
    jsonb_build_object('key', 'k4', 'title', 'Tetto', 'dependsOnKeys', '["k1"]'::jsonb))))) from ids;
create function pg_temp.plan() returns uuid language sql stable as $$ select id from project_plans where version = 2 $$;
insert into project_plan_tasks (plan_id, task_key, task_id, phase_key, repair_evidence) values
  (pg_temp.plan(), 'k1', pg_temp.task('Scavo'), 'p1', null),
  (pg_temp.plan(), 'k2', pg_temp.task('Muri nuovi'), 'p1', null),
  (pg_temp.plan(), 'k-old', pg_temp.task('Vecchio'), 'p1', null),
  (pg_temp.plan(), 'k4', pg_temp.task('Tetto'), 'p1', null),
  (pg_temp.plan(), 'k5', pg_temp.task('Intonaco'), 'p1', null),
  (pg_temp.plan(), 'k6', pg_temp.task('Impianti'), 'p1', null),
  (pg_temp.plan(), 'p1:verify:1:1', pg_temp.task('Correzione'), 'p1', '[{"criterion": "Muri a piombo"}]');

create function pg_temp.drifted(p_task_ids text) returns text language sql as $$
  select 'select coalesce(string_agg(t.name, '', '' order by t.name), '''') from jsonb_array_elements_text('
    || 'project_plan_inconsistent_tasks((select project from ids), ' || p_task_ids || ')) d(task_id) join tasks t on t.id = d.task_id::uuid'
$$;

select is(tests.read_as('bob', pg_temp.drifted('(select array_agg(id) from tasks)')),
  'Intonaco, Muri nuovi, Tetto, Vecchio',
  'renamed, dropped, moved and waiting on an archived prerequisite; reused and correction tasks agree');
select is(tests.read_as('bob', pg_temp.drifted('array[pg_temp.task(''Scavo''), pg_temp.task(''Tetto'')]')), 'Tetto',
  'only the tasks asked about are judged');
select is(tests.read_as('bob', pg_temp.drifted('null')), 'Intonaco, Muri nuovi, Tetto, Vecchio',
  'without task ids every linked task is judged');
select tests.refused('carol', $$select project_plan_inconsistent_tasks((select project from ids), null)$$,
  'PJ001', 'Progetto non trovato.', 'someone outside the account learns nothing of the plan');

select is(tests.read_as('bob', $$select worker_error from project_plans where version = 2$$), null,
  'a plan the worker never failed has no worker error');
update project_plans set error = 'Agente non disponibile' where version = 2;
select is(tests.read_as('bob', $$select worker_error from project_plans where version = 2$$), 'Agente non disponibile',
  'the worker error is the error the last action finished with');
select tests.refused('alice', $$insert into project_plans (project_id, version, status) select project, 3, 'paused' from ids$$,
  '42501', 'permission denied for table project_plans', 'a member cannot write a plan''s status');
select throws_ok($$insert into project_plans (project_id, version, status) select project, 3, 'paused' from ids$$,
  '23514', null, 'an unknown plan status is refused');

select tests.allowed('bob', $$insert into project_lessons (project_id, account_id, title)
  select project, tests.account('Alfa'), 'Ventilare' from ids$$, 'a member proposes a lesson');
select tests.allowed('bob', $$insert into project_lessons (project_id, account_id, title, supporting_lesson_ids)
  select project, tests.account('Alfa'), 'Impermeabilizzare', array[(select id from project_lessons)] from ids$$,
  'a member proposes a lesson with the lessons that support it');
select is(tests.read_as('bob', $$select string_agg(title || ':' || cardinality(supporting_lesson_ids), ' ' order by title)
  from project_lessons$$), 'Impermeabilizzare:1 Ventilare:0', 'a lesson supports nothing until told');

select * from finish();
rollback;
