-- Work leases on tasks and autonomy actions: a claim hands out one token,
-- renewals and closing calls hold only with it, a lapsed lease passes on and
-- the old token is refused from then on. (Truly concurrent claimers: 42.)
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');

insert into projects (id, account_id, user_id, name)
values ('a1000000-0000-0000-0000-000000000001', tests.account('Alfa'), tests.uid('alice'), 'Sito');
insert into project_members (project_id, user_id, role)
values ('a1000000-0000-0000-0000-000000000001', tests.uid('alice'), 'owner'),
       ('a1000000-0000-0000-0000-000000000001', tests.uid('bob'), 'member')
on conflict (project_id, user_id) do nothing;
insert into agents (id, account_id, name) values
  ('a2000000-0000-0000-0000-000000000001', tests.account('Alfa'), 'Dev'),
  ('a2000000-0000-0000-0000-000000000002', tests.account('Alfa'), 'Tester');
insert into office_autonomy_rules (account_id, user_id, project_id, enabled, tester_agent_id)
select tests.account('Alfa'), tests.uid(who), 'a1000000-0000-0000-0000-000000000001', true,
       'a2000000-0000-0000-0000-000000000002'
from unnest(array['alice', 'bob']) as who;
-- The task waits in the queue column with an agent and no criteria yet; the
-- dependency sits in the backlog.
insert into tasks (id, account_id, project_id, task_number, name, status) values
  ('a3000000-0000-0000-0000-000000000001', tests.account('Alfa'), 'a1000000-0000-0000-0000-000000000001', 1, 'Pagina', 'da_fare'),
  ('a3000000-0000-0000-0000-000000000002', tests.account('Alfa'), 'a1000000-0000-0000-0000-000000000001', 2, 'Base', 'backlog');
insert into task_agent_assignees (task_id, agent_id) values
  ('a3000000-0000-0000-0000-000000000001', 'a2000000-0000-0000-0000-000000000001');
update projects set last_task_number = 2 where id = 'a1000000-0000-0000-0000-000000000001';
insert into task_dependencies (task_id, depends_on_task_id) values
  ('a3000000-0000-0000-0000-000000000001', 'a3000000-0000-0000-0000-000000000002');

create temporary table lease (name text primary key, value jsonb);
grant all on lease to authenticated;
create function pg_temp.keep(p_name text, p_value jsonb) returns jsonb
language sql as $$ insert into lease values (p_name, p_value) on conflict (name) do update set value = excluded.value returning value $$;
create function pg_temp.token(p_name text, p_field text) returns uuid
language sql as $$ select (value ->> p_field)::uuid from lease where name = p_name $$;

-- Preparation ---------------------------------------------------------------------------

select is(tests.read_as('alice', $$select pg_temp.keep('prep', office_claim_task_preparation(tests.account('Alfa'))) ->> 'task_id'$$),
          'a3000000-0000-0000-0000-000000000001', 'alice claims the preparation of the task');
select is(tests.read_as('bob', $$select office_claim_task_preparation(tests.account('Alfa'))::text$$), null,
          'bob finds nothing while alice holds it');
select is(tests.read_as('carol', q), expected, 'carol, of another account: ' || what)
from (values
  ('claims nothing', $$select office_claim_task_preparation(tests.account('Beta'))::text$$, null),
  ('sees no autonomy record', $$select count(*)::text from office_task_reviews$$, '0'),
  ('renews nothing with a guessed task', $$select office_heartbeat_task_phase('a3000000-0000-0000-0000-000000000001', gen_random_uuid())::text$$, 'false')
) as t(what, q, expected);
select tests.refused('carol', $$select office_claim_task_execution(tests.account('Alfa'), array['a1000000-0000-0000-0000-000000000001'::uuid])$$,
  '42501', 'Non fai parte di questo account.', 'carol cannot claim in Alfa');

select is(tests.read_as('alice', q), expected, 'preparation lease: ' || what)
from (values
  ('a stranger token renews nothing', $$select office_heartbeat_task_phase('a3000000-0000-0000-0000-000000000001', gen_random_uuid())::text$$, 'false'),
  ('the token renews', $$select office_heartbeat_task_phase('a3000000-0000-0000-0000-000000000001', pg_temp.token('prep', 'claim_token'))::text$$, 'true')
) as t(what, q, expected);
-- (renewals in one transaction would all carry the same now(): age the lease)
update office_task_reviews set claimed_at = now() - interval '10 seconds';
select is(tests.read_as('bob', q), 'false', 'alice''s preparation token in bob''s hands: ' || what)
from (values
  ('renews nothing', $$select office_heartbeat_task_phase('a3000000-0000-0000-0000-000000000001', pg_temp.token('prep', 'claim_token'))::text$$),
  ('fails nothing', $$select office_fail_task_phase('a3000000-0000-0000-0000-000000000001', pg_temp.token('prep', 'claim_token'), 'preparation', 'x')::text$$)
) as t(what, q);

-- The task changes after the claim: the prepared criteria are stale.
update tasks set description = 'Ora con il modulo' where id = 'a3000000-0000-0000-0000-000000000001';
select is(tests.read_as('alice', $$select office_complete_task_preparation('a3000000-0000-0000-0000-000000000001',
  pg_temp.token('prep', 'claim_token'), (select (value ->> 'preparation_revision')::int from lease where name = 'prep'), '["Vecchio"]')::text$$),
  'false', 'criteria prepared on an older revision are not stored');
select is((select review_checklist from tasks where id = 'a3000000-0000-0000-0000-000000000001'), '[]'::jsonb,
          'the task still has no criteria');
select is(tests.read_as('alice', $$select office_heartbeat_task_phase('a3000000-0000-0000-0000-000000000001', pg_temp.token('prep', 'claim_token'))::text$$),
          'false', 'and that lease has ended');

select isnt(tests.read_as('bob', $$select pg_temp.keep('prep', office_claim_task_preparation(tests.account('Alfa')))::text$$), null,
            'bob claims the preparation again');
select tests.refused('bob', $$select office_complete_task_preparation('a3000000-0000-0000-0000-000000000001', pg_temp.token('prep', 'claim_token'), 0, '[""]')$$,
  'AG009', 'Criteri di accettazione non validi.', 'an empty criterion is refused');
select is(tests.read_as('bob', $$select office_complete_task_preparation('a3000000-0000-0000-0000-000000000001',
  pg_temp.token('prep', 'claim_token'), (select (value ->> 'preparation_revision')::int from lease where name = 'prep'), '["Il modulo invia", " Errori mostrati "]')::text$$),
  'true', 'criteria on the current revision are stored');
select is((select string_agg((item ->> 'text') || ':' || (item ->> 'checked'), ',')
           from tasks, jsonb_array_elements(review_checklist) item where id = 'a3000000-0000-0000-0000-000000000001'),
          'Il modulo invia:false,Errori mostrati:false', 'as new, unticked criteria');

-- Execution ----------------------------------------------------------------------------------

select isnt(tests.read_as('alice', $$select pg_temp.keep('run', office_claim_task_execution(tests.account('Alfa'),
  array['a1000000-0000-0000-0000-000000000001'::uuid]))::text$$), null, 'alice claims the execution');
select is(tests.read_as('alice', $$select (value ->> 'tester_agent_id') || ' ' || jsonb_array_length(value -> 'comments') from lease where name = 'run'$$),
          'a2000000-0000-0000-0000-000000000002 0', 'the claim names the tester and the comments');
select is(tests.read_as('bob', $$select office_claim_task_execution(tests.account('Alfa'), array['a1000000-0000-0000-0000-000000000001'::uuid])::text$$),
          null, 'bob finds nothing to execute');
update office_task_reviews set execution_claimed_at = now() - interval '10 seconds';
select is(tests.read_as('bob', q), 'false', 'alice''s token in bob''s hands: ' || what)
from (values
  ('renews nothing', $$select office_heartbeat_task_execution('a3000000-0000-0000-0000-000000000001', pg_temp.token('run', 'execution_token'))::text$$),
  ('finishes nothing', $$select office_finish_task_execution('a3000000-0000-0000-0000-000000000001', pg_temp.token('run', 'execution_token'), false, 'x', false)::text$$)
) as t(what, q);
select is((select execution_state from office_task_reviews where task_id = 'a3000000-0000-0000-0000-000000000001'), 'running',
          'alice''s run goes on');
select is(tests.read_as('bob', $$select office_claim_task_execution(tests.account('Alfa'), '{}')::text$$),
          null, 'nor for a computer without the project');
select tests.refused('bob', $$select office_claim_manual_task_execution('a3000000-0000-0000-0000-000000000001')$$,
  'AG008', 'Il task è già in esecuzione su un altro computer.', 'a run by hand is refused while the lease is held');

-- Alfa's lease lapses; bob takes it over and alice's token is worth nothing.
update office_task_reviews set execution_claimed_at = now() - interval '5 minutes'
where task_id = 'a3000000-0000-0000-0000-000000000001';
select isnt(tests.read_as('bob', $$select pg_temp.keep('run-bob', office_claim_task_execution(tests.account('Alfa'),
  array['a1000000-0000-0000-0000-000000000001'::uuid]))::text$$), null, 'bob takes over the lapsed lease');
select is(tests.read_as('alice', q), 'false', 'alice''s stale token: ' || what)
from (values
  ('renews nothing', $$select office_heartbeat_task_execution('a3000000-0000-0000-0000-000000000001', pg_temp.token('run', 'execution_token'))::text$$),
  ('finishes nothing', $$select office_finish_task_execution('a3000000-0000-0000-0000-000000000001', pg_temp.token('run', 'execution_token'), true, null, false)::text$$),
  ('parks nothing', $$select office_wait_for_dependency('a3000000-0000-0000-0000-000000000001', pg_temp.token('run', 'execution_token'), 'a3000000-0000-0000-0000-000000000002')::text$$)
) as t(what, q);
select is((select execution_token from office_task_reviews where task_id = 'a3000000-0000-0000-0000-000000000001'),
          (select (value ->> 'execution_token')::uuid from lease where name = 'run-bob'), 'bob''s lease is untouched');

-- bob parks the run on its dependency and resumes it.
select is(tests.read_as('bob', $$select office_wait_for_dependency('a3000000-0000-0000-0000-000000000001', pg_temp.token('run-bob', 'execution_token'), 'a3000000-0000-0000-0000-000000000001')::text$$),
          'false', 'a task that is not a dependency cannot be waited on');
select is(tests.read_as('bob', $$select office_wait_for_dependency('a3000000-0000-0000-0000-000000000001', pg_temp.token('run-bob', 'execution_token'), 'a3000000-0000-0000-0000-000000000002')::text$$),
          'true', 'the run is parked on its dependency');
select is(tests.read_as('bob', $$select count(*)::text from office_task_reviews where user_id = auth.uid() and execution_state = 'blocked' and execution_token is not null$$),
          '1', 'bob reads his parked run');
select is(tests.read_as('alice', $$select office_resume_task_dependency('a3000000-0000-0000-0000-000000000001', pg_temp.token('run-bob', 'execution_token'), 'a3000000-0000-0000-0000-000000000002', 'main')::text$$),
          'false', 'another user does not resume bob''s parked run');
select is(tests.read_as('bob', $$select office_resume_task_dependency('a3000000-0000-0000-0000-000000000001', pg_temp.token('run-bob', 'execution_token'), 'a3000000-0000-0000-0000-000000000002', 'abc123')::text$$),
          'true', 'bob resumes it');
select is(tests.read_as('bob', $$select pg_temp.keep('run-bob', office_claim_task_execution(tests.account('Alfa'),
  array['a1000000-0000-0000-0000-000000000001'::uuid])) ->> 'dependency_ref'$$), 'abc123', 'the resumed run is claimed with its reference');
select is(tests.read_as('bob', $$select office_finish_task_execution('a3000000-0000-0000-0000-000000000001', pg_temp.token('run-bob', 'execution_token'), true, null, false)::text$$),
          'true', 'bob finishes the run with his token');
select is((select execution_state || ' ' || status || ' ' || execution_attempts from office_task_reviews
           where task_id = 'a3000000-0000-0000-0000-000000000001'), 'completed pending 1', 'the run counts and waits for review');

-- Review ------------------------------------------------------------------------------------

update tasks set status = 'revisione' where id = 'a3000000-0000-0000-0000-000000000001';
select is(tests.read_as('alice', $$select pg_temp.keep('review', office_claim_task_review(tests.account('Alfa'),
  array['a1000000-0000-0000-0000-000000000001'::uuid])) ->> 'tester_agent_id'$$), 'a2000000-0000-0000-0000-000000000002',
  'alice claims the review for the tester');
select is(tests.read_as('bob', $$select office_claim_task_review(tests.account('Alfa'), array['a1000000-0000-0000-0000-000000000001'::uuid])::text$$),
          null, 'bob finds no review to claim');
select tests.refused('alice', $$select office_fail_task_phase('a3000000-0000-0000-0000-000000000001', pg_temp.token('review', 'claim_token'), 'execution', 'x')$$,
  'AG009', 'Fase non valida.', 'an unknown phase is refused');
select is(tests.read_as('alice', $$select office_fail_task_phase('a3000000-0000-0000-0000-000000000001', pg_temp.token('review', 'claim_token'), 'preparation', 'x')::text$$),
          'false', 'failing the wrong phase touches nothing');
select is(tests.read_as('alice', $$select office_complete_task_review('a3000000-0000-0000-0000-000000000001', pg_temp.token('review', 'claim_token'),
  (select (value ->> 'revision')::int - 1 from lease where name = 'review'), '{"checks": [{"status": "passed"}]}')::text$$),
  'false', 'a report on an older revision is not stored');
select is(tests.read_as('bob', $$select pg_temp.keep('review', office_claim_task_review(tests.account('Alfa'),
  array['a1000000-0000-0000-0000-000000000001'::uuid]))::text is not null$$), 'true', 'the review is open again');
select is(tests.read_as('bob', $$select office_complete_task_review('a3000000-0000-0000-0000-000000000001', pg_temp.token('review', 'claim_token'),
  (select (value ->> 'revision')::int from lease where name = 'review'), '{"checks": [{"status": "passed"}, {"status": "failed"}]}')::text$$),
  'true', 'the report on the current revision is stored');
select is((select status || ' ' || review_attempts from office_task_reviews where task_id = 'a3000000-0000-0000-0000-000000000001'),
          'failed 1', 'with a failed check the review fails');

-- Autonomy actions ----------------------------------------------------------------------------

insert into office_autonomy_actions (id, account_id, user_id, action) values
  ('a4000000-0000-0000-0000-000000000001', tests.account('Alfa'), tests.uid('alice'), '{"type": "delegate"}');
select is(tests.read_as('alice', $$select office_autonomy_claim(tests.account('Alfa'))::text$$), null, 'an action not approved is not claimed');
select is(tests.read_as('alice', $$with c as (update office_autonomy_actions set approved = true, status = 'ready'
  where id = 'a4000000-0000-0000-0000-000000000001' and status = 'prepared' returning 1) select count(*)::text from c$$), '1', 'alice approves it');
select tests.refused('alice', $$update office_autonomy_actions set status = 'running' where id = 'a4000000-0000-0000-0000-000000000001'$$,
  '42501', 'Questa azione non può più essere modificata.', 'the owner cannot start it herself');
select is(tests.read_as('alice', $$select pg_temp.keep('action', office_autonomy_claim(tests.account('Alfa'))) ->> 'status'$$), 'running',
          'the runner claims it');
select is(tests.read_as('alice', $$select office_autonomy_claim(tests.account('Alfa'))::text$$), null, 'a second claim finds nothing');
select is(tests.read_as('alice', $$select office_autonomy_claim_created_task(tests.account('Alfa'))::text$$), null,
          'nor does the claim of actions on created tasks');
select is(tests.read_as('alice', q), expected, 'action lease: ' || what)
from (values
  ('a stranger token renews nothing', $$with c as (update office_autonomy_actions set claimed_at = now()
     where id = 'a4000000-0000-0000-0000-000000000001' and claim_token = gen_random_uuid() and status = 'running' returning 1) select count(*)::text from c$$, '0'),
  ('the token renews', $$with c as (update office_autonomy_actions set claimed_at = now()
     where id = pg_temp.token('action', 'id') and claim_token = pg_temp.token('action', 'claim_token') and status = 'running' returning 1) select count(*)::text from c$$, '1'),
  ('the token records the result', $$with c as (update office_autonomy_actions set status = 'completed', result = '{"ok": true}'
     where id = pg_temp.token('action', 'id') and claim_token = pg_temp.token('action', 'claim_token') and status = 'running' returning 1) select count(*)::text from c$$, '1'),
  ('a finished action is not renewed', $$with c as (update office_autonomy_actions set claimed_at = now()
     where id = pg_temp.token('action', 'id') and claim_token = pg_temp.token('action', 'claim_token') and status = 'running' returning 1) select count(*)::text from c$$, '0')
) as t(what, q, expected);

-- A persona task proposal is applied once: one task, one delegated action.
insert into office_brain_messages (id, account_id, user_id, role, content, actions) values
  ('a5000000-0000-0000-0000-000000000001', tests.account('Alfa'), tests.uid('alice'), 'assistant', 'Propongo',
   '[{"type": "create_task", "projectId": "a1000000-0000-0000-0000-000000000001", "task": {"name": "Proposto"},
      "agentIds": ["a2000000-0000-0000-0000-000000000001"], "instruction": "Preparalo"},
     {"type": "create_task", "projectId": "a1000000-0000-0000-0000-000000000001", "agentIds": ["bad"]}]');
select tests.refused(who, q, code, msg, 'proposal refused: ' || what)
from (values
  ('bob', 'another user''s message', $$select office_brain_apply_task_proposal('a5000000-0000-0000-0000-000000000001', 0)$$,
   'AG010', 'Messaggio non trovato.'),
  ('alice', 'no proposal at that index', $$select office_brain_apply_task_proposal('a5000000-0000-0000-0000-000000000001', 7)$$,
   'AG010', 'Proposta di task non trovata.'),
  ('alice', 'a malformed agent list', $$select office_brain_apply_task_proposal('a5000000-0000-0000-0000-000000000001', 1)$$,
   'AG018', 'Proposta di task non valida.')
) as t(who, what, q, code, msg);
select tests.allowed('alice', $$select office_brain_apply_task_proposal('a5000000-0000-0000-0000-000000000001', 0);
  select office_brain_apply_task_proposal('a5000000-0000-0000-0000-000000000001', 0)$$, 'alice applies the proposal twice');
select is((select count(*)::int from tasks where name = 'Proposto'), 1, 'one task is created');
select is((select count(*)::int from task_agent_assignees ta join tasks t on t.id = ta.task_id where t.name = 'Proposto'), 1,
          'with its agent');
select is(tests.read_as('alice', $$select office_autonomy_claim_created_task(tests.account('Alfa')) -> 'action' ->> 'instruction'$$),
          'Preparalo', 'and its delegation is claimed by the created-task runner');
-- Its run is recorded in run_status; settling that run settles the action,
-- so the lapsed lease time of a finished run never hands it out again.
select is(tests.read_as('alice', $$with c as (update office_autonomy_actions set run_status = 'completed', result = '"ok"'
  where execution = 'created_task' and run_status = 'running' returning status) select string_agg(status, ',') from c$$),
  'completed', 'settling the created task''s run settles the action');
update office_autonomy_actions set claimed_at = now() - interval '1 day' where execution = 'created_task';
select is(tests.read_as('alice', $$select office_autonomy_claim_created_task(tests.account('Alfa'))::text$$), null,
          'and a finished run is not claimed again');
select is(tests.read_as('alice', $$select result ->> 'message' from office_brain_action_results
  where message_id = 'a5000000-0000-0000-0000-000000000001' and action_index = 0$$), 'Attività creata: Proposto.',
  'the result is recorded');

select * from finish();
rollback;
