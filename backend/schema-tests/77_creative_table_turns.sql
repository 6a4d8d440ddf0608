-- The context of an agent turn at a creative table is read only by the
-- computer running that execution: not by another member, not by another
-- account, not with an execution that a retry replaced or that finished.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'dan');
select tests.act_as('alice');
select create_project('Atlante', 'idee per la mappa', tests.account('Alfa'));
select tests.act_as_operator();
insert into project_members (project_id, user_id) select id, tests.uid('bob') from projects where account_id = tests.account('Alfa');
insert into agents (account_id, name, description, provider, model, created_by)
values (tests.account('Alfa'), 'Musa', 'ispira il gruppo', 'scripted', 'scripted', tests.uid('alice'));

create function pg_temp.project() returns uuid language sql as $$ select id from projects where name = 'Atlante' $$;
create function pg_temp.agent() returns uuid language sql as $$ select id from agents where name = 'Musa' $$;
create function pg_temp.session() returns uuid language sql as $$ select id from brainstorming_sessions where account_id = tests.account('Alfa') $$;
create function pg_temp.run(p_who text, p_sql text) returns text language plpgsql as $$
declare answer text;
begin
  perform tests.act_as(p_who);
  execute p_sql into answer;
  perform tests.act_as_operator();
  return answer;
end $$;
-- The context call of the turn of message a001 with execution p_execution.
create function pg_temp.context(p_execution text) returns text language sql as $$
  select format($q$select office_get_brainstorming_turn_context(%L, '00000000-0000-0000-0000-00000000a001', %L, %L)$q$,
                pg_temp.session(), pg_temp.agent(), p_execution)
$$;

select pg_temp.run('alice', format($$select office_start_brainstorming('Mappa', array[%L]::uuid[], %L)::text$$,
  pg_temp.agent(), pg_temp.project()));
select pg_temp.run('bob', format($$select office_touch_brainstorming_view(%L, '00000000-0000-0000-0000-0000000000b0')::text$$,
  pg_temp.session()));
select pg_temp.run('bob', format($$select office_save_brainstorming_material(%L, jsonb_build_object(
  'id', '00000000-0000-0000-0000-0000000001de', 'kind', 'idea', 'title', 'Sentieri', 'body', 'nel bosco'))::text$$,
  pg_temp.session()));
select pg_temp.run('bob', format($$select office_vote_brainstorming_material(%L, '00000000-0000-0000-0000-0000000001de', 1)::text$$,
  pg_temp.session()));
select pg_temp.run('bob', format($$select office_send_brainstorming_message(%L, '00000000-0000-0000-0000-00000000a001',
  'Musa, idee?', '{}', 'text')::text$$, pg_temp.session()));

select tests.refused('alice', pg_temp.context('00000000-0000-0000-0000-0000000e0001'), 'CT003',
  'Il turno dell’agente non è più assegnato a questo computer.', 'no context before the turn is claimed');
select is(pg_temp.run('alice', format($$select office_claim_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0001')::text$$, pg_temp.session(), pg_temp.agent())), 'true', 'alice claims the turn');

select is(pg_temp.run('alice', format($$select jsonb_build_object(
    'agent', c -> 'agent' ->> 'name', 'provider', c -> 'agent' ->> 'provider', 'request', c -> 'request' ->> 'body',
    'project', c -> 'project' ->> 'name', 'materials', jsonb_array_length(c -> 'materials'),
    'votes', jsonb_array_length(c -> 'votes'), 'conversation', lower(c -> 'conversation' -> 0 ->> 'sender_name'),
    'runner', (c ->> 'runtimeUserId') = %L, 'task_agents', c -> 'taskAgents' -> 0 ->> 'name',
    'people', jsonb_array_length(c -> 'participants'), 'role', strpos(c ->> 'instructions', 'ispira il gruppo') > 0)::text
  from (%s) x(c)$$, tests.uid('alice'), pg_temp.context('00000000-0000-0000-0000-0000000e0001')))::jsonb,
  jsonb_build_object('agent', 'Musa', 'provider', 'scripted', 'request', 'Musa, idee?', 'project', 'Atlante',
    'materials', 1, 'votes', 1, 'conversation', 'bob', 'runner', true, 'task_agents', 'Musa', 'people', 2, 'role', true),
  'the runner reads the agent, the message, the project, the table and the people at it');

select tests.refused(who, pg_temp.context('00000000-0000-0000-0000-0000000e0001'), code, msg, who || ' reads no context')
from (values ('bob', 'CT003', 'Il turno dell’agente non è più assegnato a questo computer.'),
             ('dan', 'CT002', 'Sessione non disponibile.')) as t(who, code, msg);
select tests.refused('alice', pg_temp.context('00000000-0000-0000-0000-0000000e0009'), 'CT003',
  'Il turno dell’agente non è più assegnato a questo computer.', 'another execution id reads no context');

-- A failed turn retried: the old execution is stale for reading and for publishing.
select is(pg_temp.run('alice', format($$select office_finish_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0001', null, '[]', '[]', 'rete assente')::text$$, pg_temp.session(), pg_temp.agent())),
  'true', 'the turn fails');
select tests.refused('alice', pg_temp.context('00000000-0000-0000-0000-0000000e0001'), 'CT003',
  'Il turno dell’agente non è più assegnato a questo computer.', 'a failed turn has no context');
select is(pg_temp.run('bob', format($$select office_retry_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0001')::text$$, pg_temp.session(), pg_temp.agent())), 'true', 'bob asks for a retry');
select is(pg_temp.run('alice', format($$select office_claim_brainstorming_agent_retry(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0002', '00000000-0000-0000-0000-0000000e0001')::text$$, pg_temp.session(),
  pg_temp.agent())), 'true', 'alice claims the retry');
select is(pg_temp.run('alice', 'select (' || pg_temp.context('00000000-0000-0000-0000-0000000e0002') || ') -> ''agent'' ->> ''name'''),
  'Musa', 'the retry reads the context');
select tests.refused('alice', pg_temp.context('00000000-0000-0000-0000-0000000e0001'), 'CT003',
  'Il turno dell’agente non è più assegnato a questo computer.', 'the replaced execution does not');
select is(pg_temp.run('alice', format($$select office_finish_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0001', 'vecchio', '[]', '[]', null)::text$$, pg_temp.session(), pg_temp.agent())),
  'false', 'nor does it publish');
select is((select count(*)::int from brainstorming_messages where source = 'agent'), 0, 'nothing of the stale execution is stored');

select * from finish();
rollback;
