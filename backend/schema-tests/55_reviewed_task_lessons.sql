-- A tester's report applied to a task ticks only the criteria that passed
-- and queues a learning review; the learning claim carries the report, and
-- the saved lessons (at most three) keep their tags and the evidence of the
-- check they name, once per claim.
begin;
select * from no_plan();

select tests.new_user('lia'), tests.new_user('max');
select tests.new_account('Lezioni', 'lia', 'max');
insert into projects (id, account_id, user_id, name)
values ('d1000000-0000-0000-0000-000000000001', tests.account('Lezioni'), tests.uid('lia'), 'Note');
insert into project_members (project_id, user_id, role)
values ('d1000000-0000-0000-0000-000000000001', tests.uid('lia'), 'owner')
on conflict (project_id, user_id) do nothing;
insert into agents (id, account_id, name) values
  ('d2000000-0000-0000-0000-000000000001', tests.account('Lezioni'), 'Dev'),
  ('d2000000-0000-0000-0000-000000000002', tests.account('Lezioni'), 'Tester');
insert into office_autonomy_rules (account_id, user_id, project_id, enabled, tester_agent_id)
values (tests.account('Lezioni'), tests.uid('lia'), 'd1000000-0000-0000-0000-000000000001', true,
        'd2000000-0000-0000-0000-000000000002');
insert into tasks (id, account_id, project_id, task_number, name, status, review_checklist)
values ('d3000000-0000-0000-0000-000000000001', tests.account('Lezioni'), 'd1000000-0000-0000-0000-000000000001', 1,
        'Note', 'revisione',
        '[{"id": "d4000000-0000-0000-0000-000000000001", "text": "Il file esiste", "checked": false},
          {"id": "d4000000-0000-0000-0000-000000000002", "text": "Il file ha un titolo", "checked": false}]');
insert into task_agent_assignees values ('d3000000-0000-0000-0000-000000000001', 'd2000000-0000-0000-0000-000000000001');
update projects set last_task_number = 1 where id = 'd1000000-0000-0000-0000-000000000001';
insert into office_task_reviews (task_id, project_id, account_id, tester_agent_id, status, revision)
values ('d3000000-0000-0000-0000-000000000001', 'd1000000-0000-0000-0000-000000000001', tests.account('Lezioni'),
        'd2000000-0000-0000-0000-000000000002', 'pending', 1);

create temporary table lease (name text primary key, value jsonb);
grant all on lease to authenticated;
create function pg_temp.keep(p_name text, p_value jsonb) returns jsonb
language sql as $$ insert into lease values (p_name, p_value) on conflict (name) do update set value = excluded.value returning value $$;
create function pg_temp.token(p_name text, p_field text) returns uuid
language sql as $$ select (value ->> p_field)::uuid from lease where name = p_name $$;

select is(tests.read_as('lia', $$select pg_temp.keep('review', office_claim_task_review(tests.account('Lezioni'),
  array['d1000000-0000-0000-0000-000000000001'::uuid])) ->> 'task_id'$$), 'd3000000-0000-0000-0000-000000000001',
  'lia claims the review');
select is(tests.read_as('lia', $$select office_complete_task_review('d3000000-0000-0000-0000-000000000001',
  pg_temp.token('review', 'claim_token'), 1, '{"summary": "ok", "checks": [
    {"id": "d4000000-0000-0000-0000-000000000001", "status": "passed", "evidence": "ls: note.txt presente"},
    {"id": "d4000000-0000-0000-0000-000000000002", "status": "failed", "evidence": "read: nessun titolo"}]}')::text$$),
  'true', 'the report is applied');
select is((select string_agg((item ->> 'checked'), ',' order by ord)
           from tasks, jsonb_array_elements(review_checklist) with ordinality as items(item, ord)
           where id = 'd3000000-0000-0000-0000-000000000001'), 'true,false', 'only the passed criterion is ticked');
select is((select count(*)::int from project_learning_reviews where task_id = 'd3000000-0000-0000-0000-000000000001'
           and extraction_status = 'pending'), 1, 'a learning review of the task is queued');

select is(tests.read_as('lia', $$select pg_temp.keep('learn', claim_project_learning(tests.account('Lezioni')))
  -> 'report' -> 'checks' -> 1 ->> 'status'$$), 'failed', 'the learning claim carries the report');
select is(tests.read_as('max', $$select claim_project_learning(tests.account('Lezioni'))::text$$), null,
  'max, without write access to the project, gets nothing');

select tests.refused('lia', $$select save_project_learning(pg_temp.token('learn', 'claim_token'), pg_temp.token('learn', 'claim_token'), '[]')$$,
  'PJ013', 'La presa in carico non è più valida.', 'a wrong review id is refused');
select tests.refused('lia', format($$select save_project_learning(%L, pg_temp.token('learn', 'claim_token'), %L)$$,
  (select value ->> 'id' from lease where name = 'learn'),
  (select jsonb_agg(jsonb_build_object('title', 'L' || n)) from generate_series(1, 4) n)),
  'PJ008', 'Dati non validi: p_lessons.', 'four lessons are refused');
select tests.allowed('lia', format($$select save_project_learning(%L, pg_temp.token('learn', 'claim_token'),
  '[{"title": "Controlla i titoli", "situation": "Documenti scritti", "content": "Leggi il file", "tags": ["file"],
     "kind": "lesson", "checkIds": ["d4000000-0000-0000-0000-000000000002"], "supportingLessonIds": []}]')$$,
  (select value ->> 'id' from lease where name = 'learn')), 'one lesson is saved');
select is((select title || ' | ' || array_to_string(tags, ',') || ' | ' || evidence || ' | ' || status
           from project_lessons where source_task_id = 'd3000000-0000-0000-0000-000000000001'),
          'Controlla i titoli | file | read: nessun titolo | proposed', 'the lesson keeps its tags and the check''s evidence');
select tests.refused('lia', format($$select save_project_learning(%L, pg_temp.token('learn', 'claim_token'), '[]')$$,
  (select value ->> 'id' from lease where name = 'learn')),
  'PJ013', 'La presa in carico non è più valida.', 'the closed review cannot be saved twice');

select * from finish();
rollback;
