-- Work leases (plan actions, learning reviews) and version guards (plans,
-- analyses, documents, lessons, base merges): a claim hands out one token,
-- only that token renews and finishes, a lapsed lease goes to the next
-- claimer and the old token is refused; a write on a stale version is
-- refused with its text and changes nothing.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');
select tests.act_as('alice');
create temporary table ids as select create_project('Piano', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select tests.act_as_operator();
create function pg_temp.project() returns uuid language sql stable as $$ select project from ids $$;
create function pg_temp.plan() returns uuid language sql stable as $$ select id from project_plans order by version desc limit 1 $$;

insert into project_plans (project_id, version, document, created_by)
select project, 1, '{"phases": [{"key": "p1", "title": "Uno", "tasks": [{"key": "t1", "title": "Primo"}]}]}',
  tests.uid('alice') from ids;

-- Plan version guard ---------------------------------------------------------------
select tests.refused('alice', $$select approve_project_plan(pg_temp.plan(), 2)$$,
  'PJ009', 'Il piano è stato modificato da un altro membro. Ricarica il piano.', 'approving a version not read');
select tests.refused('bob', $$select request_project_plan_start(pg_temp.plan(), 1, 'p1', null)$$,
  'PJ022', 'Il piano deve essere approvato prima di essere avviato.', 'a plan starts only once approved');
select tests.allowed('alice', $$select approve_project_plan(pg_temp.plan(), 1)$$, 'alice approves version 1');
insert into project_plans (project_id, version) select project, 2 from ids;
select tests.refused('bob', $$select request_project_plan_start((select id from project_plans where version = 1), 1, 'p1', null)$$,
  'PJ009', 'Il piano è stato modificato da un altro membro. Ricarica il piano.', 'starting an old version once a newer exists');
delete from project_plans where version = 2;
select tests.allowed('bob', $$select request_project_plan_start(pg_temp.plan(), 1, 'p1', 't1')$$, 'bob asks to start a phase');

-- Plan lease --------------------------------------------------------------------------
select is((select action ->> 'kind' || ' ' || action_status || ' ' || (action_queue -> 0 ->> 'kind')
           from project_plans where version = 1), 'prepare_branch pending assign_task',
          'the backend turns a start request into the worker''s action');
update project_plans set action = '{"kind": "phase_checkpoint", "phase_key": "p1"}', action_queue = '[]',
  document = '{"phases": [{"key": "p1", "title": "Uno"}]}';
select is(tests.read_as('carol', $$select claim_project_plan(tests.account('Beta'), null)$$), null,
          'another account''s worker finds nothing');
create temporary table lease as select tests.read_as('bob', $$select claim_project_plan(tests.account('Alfa'), null)::text$$)::jsonb as claim;
grant select on lease to authenticated;
create function pg_temp.token() returns uuid language sql stable as $$ select (claim ->> 'token')::uuid from lease $$;
select isnt(pg_temp.token(), null, 'the first claim gets a token');
select is((select claim -> 'action' -> 'phase' ->> 'title' from lease), 'Uno', '... with the action''s phase from the plan');
select is((select claim -> 'project' ->> 'id' from lease), (select project::text from ids), '... and its project');
select is(tests.read_as('alice', $$select claim_project_plan(tests.account('Alfa'), null)$$), null,
          'a second claimer gets nothing while the lease is held');
select is(tests.read_as('bob', $$select heartbeat_project_plan(pg_temp.plan(), gen_random_uuid())$$), 'false',
          'a renewal with another token is refused');
select is(tests.read_as('alice', $$select heartbeat_project_plan(pg_temp.plan(), pg_temp.token())$$), 'false',
          'a renewal by someone who did not claim is refused');
select is(tests.read_as('bob', $$select heartbeat_project_plan(pg_temp.plan(), pg_temp.token())$$), 'true',
          'the holder renews');

-- The lease lapses: the next claimer gets a new token, the old one is refused.
update project_plans set claimed_at = now() - interval '5 minutes';
create temporary table second_lease as select tests.read_as('alice', $$select claim_project_plan(tests.account('Alfa'), null)::text$$)::jsonb as claim;
grant select on second_lease to authenticated;
select isnt((select claim ->> 'token' from second_lease), pg_temp.token()::text, 'a lapsed lease is claimed again with a new token');
select is(tests.read_as('bob', $$select finish_project_plan_action(pg_temp.plan(), pg_temp.token(), '{}', null)$$), 'false',
          'the stale token cannot finish');
select is(tests.read_as('alice', $$select finish_project_plan_action(pg_temp.plan(), (select (claim ->> 'token')::uuid from second_lease), '{"ok": true}', null)$$),
          'true', 'the new holder finishes');
select is((select action_status || ' ' || (claim_token is null) from project_plans), 'completed true', 'the action is done and the token gone');
select is(tests.read_as('alice', $$select heartbeat_project_plan(pg_temp.plan(), (select (claim ->> 'token')::uuid from second_lease))$$),
          'false', 'no renewal after the finish');

-- A notice is handed out once, without a lease.
update project_plans set action = '{"kind": "completed"}', action_status = 'pending';
select is(tests.read_as('bob', $$select claim_project_plan(tests.account('Alfa'), null) ->> 'kind'$$), 'completed',
          'a notice is handed out');
select is(tests.read_as('alice', $$select claim_project_plan(tests.account('Alfa'), null)$$), null, '... only once');

-- Base merge head guard.
select tests.allowed('bob', $$select record_project_plan_base_merge(pg_temp.plan(), 'plan/base', 'main', 'aaa', 'bbb', null)$$,
  'the first base merge');
select tests.refused('bob', $$select record_project_plan_base_merge(pg_temp.plan(), 'plan/base', 'main', 'ccc', 'ddd', 'zzz')$$,
  'PJ014', 'Il branch di destinazione è cambiato. Ricarica e riprova.', 'a base merge onto a moved target');
select is(tests.read_as('bob', $$select project_merge_source_head(pg_temp.project(), 'plan/base', 'main')$$), 'aaa',
          'the delivery commit of the recorded merge');

-- Analysis and document guards ---------------------------------------------------------------
select tests.allowed('bob', $$select save_project_analysis(tests.account('Alfa'), pg_temp.project(), '{"a": 1}', null)$$, 'a first analysis');
select tests.refused('alice', $$select save_project_analysis(tests.account('Alfa'), pg_temp.project(), '{"a": 2}', 0)$$,
  'PJ011', 'L''analisi è stata modificata da un altro membro. Ricarica l''analisi.', 'an analysis saved over a newer one');
select is((select document ->> 'a' from project_analyses), '1', '... keeps the newer one');
select tests.allowed('alice', $$select save_project_analysis_replies((select id from project_analyses), 1, '[{"decision_id": "d1", "response": "si"}]')$$,
  'replies on the read revision');
select tests.refused('bob', $$select save_project_analysis_replies((select id from project_analyses), 1, '[{"decision_id": "d1", "rejected": true}]')$$,
  'PJ011', 'L''analisi è stata modificata da un altro membro. Ricarica l''analisi.', 'replies on a revision since changed');

-- The document guards are in 58_published_documents.sql.

-- Lessons: the revision guards updates through a filter, and the promotion.
insert into project_lessons (project_id, account_id, title, status) select project, tests.account('Alfa'), 'Usa i test', 'confirmed' from ids;
select is(tests.read_as('bob', $$with changed as (update project_lessons set title = 'Scrivi i test' where revision = 1 returning 1) select count(*) from changed$$),
          '1', 'an update on the read revision');
select is(tests.read_as('alice', $$with changed as (update project_lessons set title = 'Altro' where revision = 1 returning 1) select count(*) from changed$$),
          '0', 'an update on a stale revision touches no row');
select tests.refused('alice', $$select promote_project_procedure((select id from project_lessons), 1)$$,
  'PJ023', 'La lezione è stata modificata da un altro membro. Ricarica le lezioni.', 'promoting a stale lesson');
select tests.allowed('alice', $$select promote_project_procedure((select id from project_lessons), 2)$$, 'promoting the current one');
select is(tests.read_as('bob', $$select project_learning_context(pg_temp.project(), 'test') -> 0 ->> 'kind'$$), 'procedure',
          'the procedure is in the learning context');

-- Learning lease ---------------------------------------------------------------------------
insert into project_learning_reviews (account_id, project_id, user_id) select tests.account('Alfa'), project, tests.uid('bob') from ids;
create temporary table learning as select tests.read_as('bob', $$select claim_project_learning(tests.account('Alfa'))::text$$)::jsonb as claim;
grant select on learning to authenticated;
select isnt((select claim ->> 'claim_token' from learning), null, 'a learning review is claimed');
select is(tests.read_as('alice', $$select claim_project_learning(tests.account('Alfa'))$$), null, 'and only once');
select is(tests.read_as('bob', $$with renewed as (update project_learning_reviews set claimed_at = now()
    where claim_token = gen_random_uuid() and extraction_status = 'running' returning 1) select count(*) from renewed$$),
  '0', 'a keep-alive with another token touches no row');
select tests.allowed('bob', $$select save_project_learning((select (claim ->> 'id')::uuid from learning),
    (select (claim ->> 'claim_token')::uuid from learning), '[{"title": "Nuova lezione"}]')$$, 'the holder saves its lessons');
select is((select string_agg(title || ' ' || status, ',') from project_lessons where source_task_id is null and created_by = tests.uid('bob')),
          'Nuova lezione proposed', 'the lesson is proposed');
select tests.refused('bob', $$select save_project_learning((select (claim ->> 'id')::uuid from learning),
    (select (claim ->> 'claim_token')::uuid from learning), '[]')$$,
  'PJ013', 'La presa in carico non è più valida.', 'a finished review cannot be saved twice');

select * from finish();
rollback;
