-- Requests to desktop runners: only to a runner the requester may use, and
-- moved on only by the runner's owner (the requester may cancel); a settled
-- request stays settled; a merge is settled only with its own settings.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');

insert into projects (id, account_id, user_id, name) values
  ('a1000000-0000-0000-0000-000000000001', tests.account('Alfa'), tests.uid('alice'), 'Sito'),
  ('a1000000-0000-0000-0000-000000000002', tests.account('Alfa'), tests.uid('alice'), 'Altro');
insert into project_members (project_id, user_id, role)
select p, tests.uid(who), case who when 'alice' then 'owner' else 'member' end
from unnest(array['a1000000-0000-0000-0000-000000000001', 'a1000000-0000-0000-0000-000000000002']::uuid[]) as p,
     unnest(array['alice', 'bob']) as who
on conflict (project_id, user_id) do nothing;
insert into agents (id, account_id, name) values ('a2000000-0000-0000-0000-000000000001', tests.account('Alfa'), 'Dev');
insert into tasks (id, account_id, project_id, task_number, name, status) values
  ('a3000000-0000-0000-0000-000000000001', tests.account('Alfa'), 'a1000000-0000-0000-0000-000000000001', 1, 'Pagina', 'da_fare'),
  ('a3000000-0000-0000-0000-000000000002', tests.account('Alfa'), 'a1000000-0000-0000-0000-000000000002', 1, 'Altrove', 'da_fare'),
  ('a3000000-0000-0000-0000-000000000003', tests.account('Alfa'), 'a1000000-0000-0000-0000-000000000001', 2, 'Senza agente', 'da_fare');
insert into task_agent_assignees values ('a3000000-0000-0000-0000-000000000001', 'a2000000-0000-0000-0000-000000000001');

create temporary table kept (name text primary key, id uuid);
grant all on kept to authenticated;
create function pg_temp.keep(p_name text, p_id uuid) returns text
language sql as $$ insert into kept values (p_name, p_id) on conflict (name) do update set id = excluded.id returning id::text $$;
create function pg_temp.kept(p_name text) returns uuid language sql as $$ select id from kept where name = p_name $$;

-- alice's computer serves the first project and is shared with Alfa; a
-- project she cannot reach and an account she is not in are not taken.
select is(tests.read_as('alice', $$select pg_temp.keep('runner', (touch_desktop_runner('alice-pc', 'Portatile', 'linux',
  array['a1000000-0000-0000-0000-000000000001'::uuid, gen_random_uuid()], '["codex"]', '[]',
  array[tests.account('Alfa')], 'container') -> 'desktop_runner' ->> 'id')::uuid)
  is not null$$), 'true', 'alice registers her computer');
select is((select array_length(project_ids, 1) from desktop_runners where device_id = 'alice-pc'), 1,
          'only the projects she works in are served');
select tests.refused('alice', $$select touch_desktop_runner('alice-pc', '', '', '{}', '[]', '[]', array[tests.account('Beta')], 'light')$$,
  '42501', 'Puoi condividere il computer solo con i tuoi account.', 'sharing with a foreign account is refused');

select is(tests.read_as(who, $$select count(*)::text from desktop_runners$$), expected, who || ' sees the shared computer: ' || expected)
from (values ('bob', '1'), ('carol', '0')) as t(who, expected);

select tests.refused(who, q, code, msg, 'refused: ' || what)
from (values
  ('bob', 'agent run without a grant', $$select request_agent_run('a3000000-0000-0000-0000-000000000001', 'a2000000-0000-0000-0000-000000000001', pg_temp.kept('runner'), 'vai')$$,
   '42501', 'Non hai il permesso di usare questo computer.'),
  ('carol', 'agent run on a task of another account', $$select request_agent_run('a3000000-0000-0000-0000-000000000001', 'a2000000-0000-0000-0000-000000000001', pg_temp.kept('runner'), 'vai')$$,
   'TK001', 'Task non trovato.'),
  ('alice', 'agent run for a project the computer lacks', $$select request_agent_run('a3000000-0000-0000-0000-000000000002', 'a2000000-0000-0000-0000-000000000001', pg_temp.kept('runner'), 'vai')$$,
   'AG014', 'Il computer non ha una cartella per questo progetto.'),
  ('alice', 'agent run on an unknown computer', $$select request_agent_run('a3000000-0000-0000-0000-000000000001', 'a2000000-0000-0000-0000-000000000001', gen_random_uuid(), 'vai')$$,
   'AG012', 'Computer non trovato.'),
  ('alice', 'queue run without projects', $$select request_desktop_queue_run(tests.account('Alfa'), '{}', pg_temp.kept('runner'))$$,
   'AG015', 'Scegli almeno un progetto da eseguire.')
) as t(who, what, q, code, msg);

insert into desktop_run_grants (owner_id, grantee_id) values (tests.uid('alice'), tests.uid('bob'));
select is(tests.read_as('bob', $$select pg_temp.keep('run', (request_agent_run('a3000000-0000-0000-0000-000000000001',
  'a2000000-0000-0000-0000-000000000001', pg_temp.kept('runner'), 'vai')).id) is not null$$), 'true', 'with the grant bob requests a run');
select tests.refused('bob', $$select request_agent_run('a3000000-0000-0000-0000-000000000001', 'a2000000-0000-0000-0000-000000000001', pg_temp.kept('runner'), 'ancora')$$,
  'AG008', 'Il task è già in esecuzione su un computer.', 'a second run of the same task is refused');
select tests.refused(who, q, code, msg, 'refused settle: ' || what)
from (values
  ('bob', 'the requester completes', $$select settle_agent_run_request(pg_temp.kept('run'), 'completed', 'fatto')$$,
   '42501', 'Solo il computer che la esegue può aggiornare questa richiesta.'),
  ('carol', 'a stranger cancels', $$select settle_agent_run_request(pg_temp.kept('run'), 'cancelled', null)$$,
   'AG012', 'Richiesta non trovata.'),
  ('alice', 'an unknown state', $$select settle_agent_run_request(pg_temp.kept('run'), 'done', null)$$,
   'AG015', 'Stato della richiesta non valido.')
) as t(who, what, q, code, msg);

select is(tests.read_as(who, q), expected, 'agent run: ' || what)
from (values
  ('bob', 'the requester cannot keep it alive', $$select touch_agent_run_request(pg_temp.kept('run'))::text$$, 'false'),
  ('alice', 'the runner keeps it alive', $$select touch_agent_run_request(pg_temp.kept('run'))::text$$, 'true'),
  ('alice', 'the runner completes it', $$select settle_agent_run_request(pg_temp.kept('run'), 'completed', 'fatto')::text$$, 'true'),
  ('bob', 'a cancel after the end changes nothing', $$select settle_agent_run_request(pg_temp.kept('run'), 'cancelled', null)::text$$, 'false'),
  ('alice', 'a settled run is not touched', $$select touch_agent_run_request(pg_temp.kept('run'))::text$$, 'false'),
  ('bob', 'the requester reads the outcome', $$select status || ':' || result_message from agent_run_requests where id = pg_temp.kept('run')$$, 'completed:fatto'),
  ('carol', 'a stranger reads nothing', $$select count(*)::text from agent_run_requests$$, '0')
) as t(who, what, q, expected);

-- Merges carry their settings; a settle with other settings is refused.
select is(tests.read_as('bob', $$select pg_temp.keep('merge', (request_desktop_merge('a3000000-0000-0000-0000-000000000001',
  pg_temp.kept('runner'), 'completato', 'main', true)).id) is not null$$), 'true', 'bob requests a merge');
select tests.refused('alice', $$select settle_desktop_merge_request(pg_temp.kept('merge'), 'completed', 'ok',
  '{"merge_target_branch": "release", "merge_delete_source": true}')$$,
  'AG017', 'Le impostazioni di merge sono cambiate. Riprova.', 'a merge settled with other settings is refused');
select is(tests.read_as('alice', $$select status from desktop_merge_requests where id = pg_temp.kept('merge')$$), 'pending',
          'and stays pending');
select is(tests.read_as('alice', $$select settle_desktop_merge_request(pg_temp.kept('merge'), 'completed', 'ok',
  '{"merge_target_branch": "main", "merge_delete_source": true}')::text$$), 'true', 'with its own settings it is settled');

-- Queue runs hand their tasks out one request each.
select is(tests.read_as('bob', $$select pg_temp.keep('queue', (request_desktop_queue_run(tests.account('Alfa'),
  array['a1000000-0000-0000-0000-000000000001'::uuid], pg_temp.kept('runner'))).id) is not null$$), 'true', 'bob asks alice''s computer to run a queue');
select tests.refused('bob', $$select claim_desktop_queue_task(pg_temp.kept('queue'), 'a3000000-0000-0000-0000-000000000001')$$,
  'AG012', 'Richiesta non trovata.', 'only the runner claims queue tasks');
select is(tests.read_as('alice', $$select (claim_desktop_queue_task(pg_temp.kept('queue'), 'a3000000-0000-0000-0000-000000000001')).requested_by = tests.uid('bob')$$),
          'true', 'the runner claims a task for the requester');
select tests.refused('alice', $$select claim_desktop_queue_task(pg_temp.kept('queue'), 'a3000000-0000-0000-0000-000000000001')$$,
  'AG008', 'Il task è già in esecuzione su un computer.', 'the same task is not claimed twice');
select tests.refused('alice', $$select claim_desktop_queue_task(pg_temp.kept('queue'), 'a3000000-0000-0000-0000-000000000002')$$,
  'AG016', 'Il task non fa parte di questa coda.', 'a task outside the queue''s projects is refused');
select is(tests.read_as('bob', $$select settle_desktop_queue_run(pg_temp.kept('queue'), 'cancelled', 'basta')::text$$), 'true',
          'the requester cancels the queue run');

-- Push and tree requests are served by the one claim that moves them on.
select is(tests.read_as('alice', $$select pg_temp.keep('push', (request_desktop_push('a1000000-0000-0000-0000-000000000001',
  pg_temp.kept('runner'), ' feature/login ')).id) is not null$$), 'true', 'alice asks her computer to push');
select is(tests.read_as('alice', $$select pg_temp.keep('tree', (request_desktop_tree('a1000000-0000-0000-0000-000000000001',
  pg_temp.kept('runner'))).id) is not null$$), 'true', 'and to read the tree');
select is(tests.read_as(who, q), expected, 'claims: ' || what)
from (values
  ('bob', 'a user who is not the runner cannot claim', $$select claim_desktop_push_request(pg_temp.kept('push'))::text$$, 'false'),
  ('alice', 'the first window claims the push', $$select claim_desktop_push_request(pg_temp.kept('push'))::text$$, 'true'),
  ('alice', 'a second window gets nothing to serve', $$select claim_desktop_push_request(pg_temp.kept('push'))::text$$, 'false'),
  ('alice', 'the claimed push is running', $$select status || ':' || branch from desktop_push_requests where id = pg_temp.kept('push')$$, 'running:feature/login'),
  ('alice', 'the push is settled', $$select update_desktop_push(pg_temp.kept('push'), 'completed', 'ok')::text$$, 'true'),
  ('alice', 'a settled push is not claimed again', $$select claim_desktop_push_request(pg_temp.kept('push'))::text$$, 'false'),
  ('alice', 'the tree is claimed once', $$select claim_desktop_tree_request(pg_temp.kept('tree'))::text || claim_desktop_tree_request(pg_temp.kept('tree'))::text$$, 'truefalse')
) as t(who, what, q, expected);

-- A run that names no agent runs the task's own agents; a named one must be of the account.
select is(tests.read_as('alice', $$select ((request_agent_run('a3000000-0000-0000-0000-000000000003', null,
  pg_temp.kept('runner'), 'vai')).agent_id is null)::text$$), 'true', 'a run may name no agent');
select tests.refused('alice', $$select request_agent_run('a3000000-0000-0000-0000-000000000003', gen_random_uuid(), pg_temp.kept('runner'), 'vai')$$,
  'AG001', 'Agente non trovato', 'an agent of no account is refused');

-- A released computer takes no more requests.
select tests.allowed('alice', $$select release_desktop_runner('alice-pc')$$, 'alice releases her computer');
select tests.refused('bob', $$select request_desktop_tree('a1000000-0000-0000-0000-000000000001', pg_temp.kept('runner'))$$,
  'AG013', 'Il computer non è in linea.', 'an offline computer takes no requests');

select * from finish();
rollback;
