-- An agent run or a merge is served once: only the claim that moved it from
-- pending to running answers true. A request nobody refreshed for two
-- minutes is failed by its requester, judged by the backend's clock.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');

insert into projects (id, account_id, user_id, name) values
  ('b1000000-0000-0000-0000-000000000001', tests.account('Alfa'), tests.uid('alice'), 'Sito');
insert into project_members (project_id, user_id, role) values
  ('b1000000-0000-0000-0000-000000000001', tests.uid('alice'), 'owner'),
  ('b1000000-0000-0000-0000-000000000001', tests.uid('bob'), 'member'),
  ('b1000000-0000-0000-0000-000000000001', tests.uid('carol'), 'member')
on conflict (project_id, user_id) do nothing;
insert into agents (id, account_id, name) values ('b2000000-0000-0000-0000-000000000001', tests.account('Alfa'), 'Dev');
insert into tasks (id, account_id, project_id, task_number, name, status) values
  ('b3000000-0000-0000-0000-000000000001', tests.account('Alfa'), 'b1000000-0000-0000-0000-000000000001', 1, 'Pagina', 'da_fare');

create temporary table kept (name text primary key, id uuid);
grant all on kept to authenticated;
create function pg_temp.keep(p_name text, p_id uuid) returns text
language sql as $$ insert into kept values (p_name, p_id) on conflict (name) do update set id = excluded.id returning id::text $$;
create function pg_temp.kept(p_name text) returns uuid language sql as $$ select id from kept where name = p_name $$;

select tests.allowed('alice', $$select pg_temp.keep('runner', (touch_desktop_runner('alice-pc', 'Portatile', 'Linux',
  array['b1000000-0000-0000-0000-000000000001'::uuid], '[]', '[]', array[tests.account('Alfa')], 'container')
  -> 'desktop_runner' ->> 'id')::uuid)$$, 'alice registers her computer');
insert into desktop_run_grants (owner_id, grantee_id) values (tests.uid('alice'), tests.uid('bob'));

select tests.refused('carol', $$select request_agent_run('b3000000-0000-0000-0000-000000000001', 'b2000000-0000-0000-0000-000000000001', pg_temp.kept('runner'), 'vai')$$,
  '42501', 'Non hai il permesso di usare questo computer.', 'a teammate without a grant is refused');
select tests.allowed('bob', $$select pg_temp.keep('run', (request_agent_run('b3000000-0000-0000-0000-000000000001',
  'b2000000-0000-0000-0000-000000000001', pg_temp.kept('runner'), 'vai')).id)$$, 'the granted teammate requests a run');
select tests.allowed('bob', $$select pg_temp.keep('merge', (request_desktop_merge('b3000000-0000-0000-0000-000000000001',
  pg_temp.kept('runner'), 'completato', 'main', true)).id)$$, 'and a merge');

select is(tests.read_as(who, q), expected, 'claims: ' || what)
from (values
  ('bob', 'the requester cannot claim the run', $$select claim_agent_run_request(pg_temp.kept('run'))::text$$, 'false'),
  ('alice', 'the first window claims the run', $$select claim_agent_run_request(pg_temp.kept('run'))::text$$, 'true'),
  ('alice', 'a second window gets nothing to run', $$select claim_agent_run_request(pg_temp.kept('run'))::text$$, 'false'),
  ('alice', 'a merge claimed with other settings is not claimed',
   $$select claim_desktop_merge_request(pg_temp.kept('merge'), '{"merge_target_branch": "release", "merge_delete_source": true}')::text$$, 'false'),
  ('alice', 'with its own settings the merge is claimed once',
   $$select claim_desktop_merge_request(pg_temp.kept('merge'), '{"merge_target_branch": "main", "merge_delete_source": true}')::text
       || claim_desktop_merge_request(pg_temp.kept('merge'), '{"merge_target_branch": "main", "merge_delete_source": true}')::text$$, 'truefalse'),
  ('bob', 'a fresh run is not stale', $$select fail_stale_agent_run_request(pg_temp.kept('run'))::text$$, 'false')
) as t(who, what, q, expected);

-- Two and a half minutes without a refresh, on the backend's clock.
alter table agent_run_requests disable trigger agent_run_requests_touch;
update agent_run_requests set updated_at = now() - interval '150 seconds' where id = pg_temp.kept('run');
alter table agent_run_requests enable trigger agent_run_requests_touch;

select is(tests.read_as(who, q), expected, 'stale: ' || what)
from (values
  ('carol', 'someone else cannot fail it', $$select fail_stale_agent_run_request(pg_temp.kept('run'))::text$$, 'false'),
  ('bob', 'the requester fails the stale run', $$select fail_stale_agent_run_request(pg_temp.kept('run'))::text$$, 'true'),
  ('bob', 'it is failed', $$select status from agent_run_requests where id = pg_temp.kept('run')$$, 'failed'),
  ('alice', 'a late runner cannot complete it', $$select settle_agent_run_request(pg_temp.kept('run'), 'completed', 'fatto')::text$$, 'false'),
  ('bob', 'a failed run is not failed again', $$select fail_stale_agent_run_request(pg_temp.kept('run'))::text$$, 'false')
) as t(who, what, q, expected);

-- A push without a branch leaves the choice to the runner's checked-out branch.
select is(tests.read_as('alice', $$select coalesce((request_desktop_push('b1000000-0000-0000-0000-000000000001',
  pg_temp.kept('runner'), '  ')).branch, 'none')$$), 'none', 'a push request may leave the branch to the runner');

select * from finish();
rollback;
