-- Two computers racing for one lease, on two real connections (dblink):
-- while the first claim is not yet committed the second waits on the row,
-- and once the first commits the second gets nothing. The fixture must be
-- committed to be seen by the other connections, so it lives in its own
-- account and is removed at the end.
begin;
select * from no_plan();
create extension if not exists dblink schema tap;

create function pg_temp.connect(p_name text) returns text
language sql as $$
  select tap.dblink_connect(p_name, format('host=%s port=%s dbname=%s user=postgres',
    split_part(current_setting('unix_socket_directories'), ',', 1), current_setting('port'), current_database()))
$$;

select pg_temp.connect('setup');
select tap.dblink_exec('setup', $fixture$
  select tests.new_user('racer1'), tests.new_user('racer2');
  select tests.new_account('Gara', 'racer1', 'racer2');
  insert into projects (id, account_id, user_id, name)
  values ('c1000000-0000-0000-0000-000000000001', tests.account('Gara'), tests.uid('racer1'), 'Gara');
  insert into project_members (project_id, user_id, role)
  values ('c1000000-0000-0000-0000-000000000001', tests.uid('racer1'), 'owner'),
         ('c1000000-0000-0000-0000-000000000001', tests.uid('racer2'), 'member')
  on conflict (project_id, user_id) do nothing;
  insert into agents (id, account_id, name) values ('c2000000-0000-0000-0000-000000000001', tests.account('Gara'), 'Dev');
  insert into office_autonomy_rules (account_id, user_id, project_id, enabled)
  select tests.account('Gara'), tests.uid(who), 'c1000000-0000-0000-0000-000000000001', true
  from unnest(array['racer1', 'racer2']) as who;
  insert into tasks (id, account_id, project_id, task_number, name, status, review_checklist)
  values ('c3000000-0000-0000-0000-000000000001', tests.account('Gara'), 'c1000000-0000-0000-0000-000000000001', 1,
          'Unico', 'da_fare', '[{"id": "c4000000-0000-0000-0000-000000000001", "text": "ok", "checked": false}]');
  insert into task_agent_assignees values ('c3000000-0000-0000-0000-000000000001', 'c2000000-0000-0000-0000-000000000001');
  insert into office_autonomy_actions (account_id, user_id, action, approved, status)
  select tests.account('Gara'), tests.uid('racer1'), '{"type": "delegate"}', true, 'ready';
  insert into desktop_runners (id, user_id, device_id, project_ids, shared_account_ids, last_seen)
  values ('c5000000-0000-0000-0000-000000000001', tests.uid('racer1'), 'pc', array['c1000000-0000-0000-0000-000000000001'::uuid],
          array[tests.account('Gara')], now());
  insert into desktop_run_grants (owner_id, grantee_id) values (tests.uid('racer1'), tests.uid('racer2'));
  -- nobody's task: no person assigned, an agent to run it
  insert into tasks (id, account_id, project_id, task_number, name, status)
  values ('c3000000-0000-0000-0000-000000000002', tests.account('Gara'), 'c1000000-0000-0000-0000-000000000001', 2,
          'Di tutti', 'da_fare');
  insert into task_agent_assignees values ('c3000000-0000-0000-0000-000000000002', 'c2000000-0000-0000-0000-000000000001');
  insert into desktop_queue_runs (id, account_id, runner_id, user_id, requested_by, project_ids)
  select ('c6000000-0000-0000-0000-00000000000' || n)::uuid, tests.account('Gara'), 'c5000000-0000-0000-0000-000000000001',
         tests.uid('racer1'), tests.uid('racer2'), array['c1000000-0000-0000-0000-000000000001'::uuid]
  from generate_series(1, 2) as n;
$fixture$);

-- One race: p_first runs p_sql and holds its transaction open, p_second runs
-- it meanwhile (and must be kept waiting), then p_first commits. Answers
-- the two results.
create function pg_temp.race(p_first text, p_second text, p_sql text) returns text[]
language plpgsql as $$
declare
  first_result text;
  second_result text;
  waited boolean;
begin
  perform pg_temp.connect('one');
  perform pg_temp.connect('two');
  perform tap.dblink_exec('one', 'begin');
  perform tap.dblink_exec('two', 'begin');
  perform * from tap.dblink('one', format('select tests.act_as(%L)::text', p_first)) as t(r text);
  perform * from tap.dblink('two', format('select tests.act_as(%L)::text', p_second)) as t(r text);
  select r into first_result from tap.dblink('one', p_sql) as t(r text);
  perform tap.dblink_send_query('two', p_sql);
  perform pg_sleep(0.3);
  waited := tap.dblink_is_busy('two') = 1;
  perform tap.dblink_exec('one', 'commit');
  -- a refusal of the second call answers no row rather than failing the race
  select r into second_result from tap.dblink_get_result('two', false) as t(r text);
  perform * from tap.dblink_get_result('two', false) as t(r text);
  perform tap.dblink_exec('two', 'commit');
  perform tap.dblink_disconnect('one');
  perform tap.dblink_disconnect('two');
  return array[first_result, second_result, waited::text];
end
$$;

create temporary table outcome (name text primary key, results text[]);

insert into outcome select 'fresh execution', pg_temp.race('racer1', 'racer2',
  $$select office_claim_task_execution(tests.account('Gara'), array['c1000000-0000-0000-0000-000000000001'::uuid]) ->> 'execution_token'$$);
select isnt((select results[1] from outcome where name = 'fresh execution'), null, 'the first claimer gets the execution');
select is((select results[3] from outcome where name = 'fresh execution'), 'true', 'the second waits for the first to commit');
select is((select results[2] from outcome where name = 'fresh execution'), null, 'and then gets nothing');

-- The lease lapses; both computers race for the lapsed lease.
select tap.dblink_exec('setup', $$update office_task_reviews set execution_claimed_at = now() - interval '5 minutes'
  where task_id = 'c3000000-0000-0000-0000-000000000001'$$);
insert into outcome select 'lapsed execution', pg_temp.race('racer2', 'racer1',
  $$select office_claim_task_execution(tests.account('Gara'), array['c1000000-0000-0000-0000-000000000001'::uuid]) ->> 'execution_token'$$);
select isnt((select results[1] from outcome where name = 'lapsed execution'), null, 'one computer takes the lapsed lease');
select is((select results[2] from outcome where name = 'lapsed execution'), null, 'the other gets nothing');
select isnt((select results[1] from outcome where name = 'lapsed execution'),
            (select results[1] from outcome where name = 'fresh execution'), 'with a new token');

insert into outcome select 'guessed tokens', pg_temp.race('racer1', 'racer2',
  $$select office_heartbeat_task_execution('c3000000-0000-0000-0000-000000000001', gen_random_uuid())::text$$);
select is((select results[1:2] from outcome where name = 'guessed tokens'), array['false', 'false'], 'guessed tokens renew nothing');

insert into outcome select 'autonomy action', pg_temp.race('racer1', 'racer1',
  $$select office_autonomy_claim(tests.account('Gara')) ->> 'claim_token'$$);
select isnt((select results[1] from outcome where name = 'autonomy action'), null, 'one window claims the action');
select is((select results[2] from outcome where name = 'autonomy action'), null, 'the other window of the same user gets nothing');

insert into outcome select 'agent run', pg_temp.race('racer2', 'racer1',
  $$select (request_agent_run('c3000000-0000-0000-0000-000000000001', 'c2000000-0000-0000-0000-000000000001',
                              'c5000000-0000-0000-0000-000000000001', 'vai')).id::text$$);
select isnt((select results[1] from outcome where name = 'agent run'), null, 'one agent run request is accepted');
select is((select count(*)::int from tap.dblink('setup', $$select id from agent_run_requests
           where task_id = 'c3000000-0000-0000-0000-000000000001'$$) as t(id uuid)), 1, 'and only one exists');

-- A task nobody is assigned to runs for whoever starts it: two computers
-- starting it at once, only one takes it.
insert into outcome select 'unassigned task', pg_temp.race('racer1', 'racer2',
  $$select office_claim_manual_task_execution('c3000000-0000-0000-0000-000000000002')::text$$);
select isnt((select results[1] from outcome where name = 'unassigned task'), null, 'one computer takes the unassigned task');
select is((select results[3] from outcome where name = 'unassigned task'), 'true', 'the other waits for it to commit');
select is((select results[2] from outcome where name = 'unassigned task'), null, 'and is refused');
select is((select count(*)::int from tap.dblink('setup', $$select task_id from office_task_reviews
           where task_id = 'c3000000-0000-0000-0000-000000000002' and execution_state = 'running'$$) as t(id uuid)), 1,
          'one execution is running');

-- The requester's time-out and the runner's late answer meet on one queue
-- run: whichever commits first settles it, the other is told it did not.
insert into outcome select 'time-out first', pg_temp.race('racer2', 'racer1',
  $$select settle_desktop_queue_run('c6000000-0000-0000-0000-000000000001', case when auth.uid() = tests.uid('racer2')
      then 'failed' else 'accepted' end, null)::text$$);
select is((select results[1:2] from outcome where name = 'time-out first'), array['true', 'false'],
          'the time-out settles the run and the late accept is ignored');
select is((select status from tap.dblink('setup', $$select status from desktop_queue_runs
           where id = 'c6000000-0000-0000-0000-000000000001'$$) as t(status text)), 'failed', 'the run stays failed');
select tests.refused('racer1', $$select claim_desktop_queue_task('c6000000-0000-0000-0000-000000000001',
  'c3000000-0000-0000-0000-000000000001')$$, 'AG016', 'L''esecuzione della coda è già conclusa.',
  'the late runner takes no task of it');

insert into outcome select 'accept first', pg_temp.race('racer1', 'racer2',
  $$select settle_desktop_queue_run('c6000000-0000-0000-0000-000000000002', case when auth.uid() = tests.uid('racer2')
      then 'failed' else 'accepted' end, null)::text$$);
select is((select results[1:2] from outcome where name = 'accept first'), array['true', 'false'],
          'an accept in time stands against a time-out');

select tap.dblink_exec('setup', $cleanup$
  delete from accounts where id = tests.account('Gara');
  delete from auth.users where email in ('racer1@test.local', 'racer2@test.local');
$cleanup$);
select tap.dblink_disconnect('setup');

select * from finish();
rollback;
