-- Project memory: a procedure becomes a project skill once, only for a
-- project manager, and the results of the last 90 days.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');

create temporary table fixture as
with project as (
  insert into projects (account_id, user_id, name) values (tests.account('Alfa'), tests.uid('alice'), 'Cantiere')
  returning id, account_id
), member as (
  insert into project_members (project_id, user_id, role) select id, tests.uid('bob'), 'member' from project
), lesson as (
  insert into project_lessons (project_id, account_id, title, situation, content, kind, status)
  select id, account_id, 'Migrazioni su una copia!', 'Prima di ogni rilascio', 'Prova ogni migrazione su una copia.',
         'procedure', 'confirmed' from project
  returning id
), task as (
  insert into tasks (account_id, project_id, user_id, task_number, name)
  select account_id, id, tests.uid('alice'), 1, 'Scavi' from project returning id
)
select project.id as project_id, project.account_id, lesson.id as lesson_id, task.id as task_id
from project, lesson, task;
grant select on fixture to authenticated;

-- Skills ------------------------------------------------------------------------------------
select tests.refused('carol', $$select promote_project_procedure((select lesson_id from fixture), 1)$$,
  'PJ017', 'Lezione non trovata.', 'someone outside the account does not find the lesson');
select tests.refused('bob', $$select promote_project_procedure((select lesson_id from fixture), 1)$$,
  '42501', 'Solo il proprietario del progetto può creare una skill di progetto.',
  'a member who only writes tasks makes no skill');
select tests.refused('alice', $$select promote_project_procedure((select lesson_id from fixture), 7)$$,
  'PJ023', 'La lezione è stata modificata da un altro membro. Ricarica le lezioni.', 'a stale revision makes no skill');
select tests.allowed('alice', $$select promote_project_procedure((select lesson_id from fixture), 1)$$,
  'the owner makes the procedure a project skill');
select is((select s.name || ' | ' || s.slug || ' | ' || s.description || ' | ' || s.body || ' | ' || (s.project_id = f.project_id)
           from project_lessons l join skills s on s.id = l.skill_id, fixture f where l.id = f.lesson_id),
  'Migrazioni su una copia! | migrazioni-su-una-copia-' || left(replace((select lesson_id from fixture)::text, '-', ''), 8)
    || ' | Prima di ogni rilascio | Prova ogni migrazione su una copia. | true',
  'the skill carries the procedure and belongs to its project');
select is(tests.read_as('bob', $$select skill_id is not null from project_lessons$$), 'true',
  'members read that the lesson has a skill');
select tests.refused('alice', $$select promote_project_procedure((select lesson_id from fixture), 2)$$,
  'PJ024', 'La procedura è già una skill di progetto.', 'a procedure becomes a skill once');
select tests.refused('bob', $$update project_lessons set skill_id = null$$,
  '42501', 'permission denied for table project_lessons', 'members do not write the skill link themselves');

-- Results of the last 90 days -------------------------------------------------------------------
insert into office_task_reviews (task_id, project_id, account_id, status, review_attempts, report)
select task_id, project_id, account_id, 'passed', 2,
       '{"checks": [{"criterion": "Login", "status": "failed"}, {"criterion": "Login", "status": "failed"},
                    {"criterion": "Logout", "status": "failed"}, {"criterion": "Menu", "status": "passed"}]}'
from fixture;
insert into project_learning_runs (account_id, project_id, user_id, provider, model, difficulty, lessons, status,
                                   started_at, finished_at, usage)
select account_id, project_id, tests.uid('alice'), 'codex', 'gpt', 'medium', lessons, status, started, started + interval '40 seconds', usage
from fixture, (values
  ('[{"id": "l"}]'::jsonb, 'completed', date_trunc('week', now()) + interval '1 hour', '{"total_tokens": 1000}'::jsonb),
  ('[{"id": "l"}]'::jsonb, 'failed', date_trunc('week', now()) + interval '2 hours', null),
  ('[]'::jsonb, 'completed', date_trunc('week', now()) + interval '3 hours', null),
  ('[{"id": "l"}]'::jsonb, 'completed', now() - interval '100 days', null)
) as runs(lessons, status, started, usage);
insert into task_activity_events (account_id, project_id, task_id, event_type, before_data, after_data)
select f.account_id, f.project_id, f.task_id, 'status_changed', jsonb_build_object('status', c.key), after_data
from fixture f
join account_columns c on c.account_id = f.account_id and c.agent_role = 'done',
     (values ('{"status": "backlog"}'::jsonb), (jsonb_build_object('status', 'backlog'))) as moves(after_data);
insert into task_activity_events (account_id, project_id, task_id, event_type, before_data, after_data)
select account_id, project_id, task_id, 'status_changed', '{"status": "backlog"}', '{"status": "in_corso"}' from fixture;

create temporary table metrics as
select tests.read_as('alice', $$select project_learning_metrics((select project_id from fixture))$$)::jsonb as m;
grant select on metrics to authenticated;
select is(tests.read_as('bob', $$select project_learning_metrics((select project_id from fixture)) = (select m from metrics)$$),
  'true', 'members read the same results');
select is((select m -> 'reviews' from metrics), '[{"attempts": 2, "first_pass": false}]'::jsonb,
  'a review passed at the second attempt is no first pass');
select is((select m -> 'issues' from metrics), '["Login"]'::jsonb, 'only a criterion failed more than once is an issue');
select is((select (m ->> 'reopened')::int from metrics), 2,
  'each move out of the done column counts as a reopening, other moves do not');
select is((select jsonb_agg(c - 'week' - 'agent_id' order by c ->> 'memory_used') from metrics, jsonb_array_elements(m -> 'runs') c),
  '[{"provider": "codex", "model": "gpt", "difficulty": "medium", "memory_used": false, "runs": 1, "completed": 1, "failed": 0,
     "with_lessons": 0, "duration_seconds": 40, "tokens": null, "usage_samples": 0},
    {"provider": "codex", "model": "gpt", "difficulty": "medium", "memory_used": true, "runs": 2, "completed": 1, "failed": 1,
     "with_lessons": 2, "duration_seconds": 40, "tokens": 1000, "usage_samples": 1}]'::jsonb,
  'runs of this week by cohort, the run older than 90 days left out');
select tests.refused('carol', $$select project_learning_metrics((select project_id from fixture))$$,
  'PJ001', 'Progetto non trovato.', 'someone outside the account reads no results');

select * from finish();
rollback;
