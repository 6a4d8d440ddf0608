-- The persona's proposals on existing tasks: new collaborators (the reason
-- published as a comment in the task) and a published solution, each applied
-- once, only on a task of the answer's project the caller may change.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bruno'), tests.new_user('mallory');
select tests.new_account('Alfa', 'alice', 'bruno');
select tests.new_account('Beta', 'mallory');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select id from create_task_atomic(tests.account('Alfa'), (select project from ids), null, '{"name": "Tetto"}');
select tests.act_as('mallory');
select id from create_task_atomic(tests.account('Beta'), create_project('Altrove', null, tests.account('Beta')),
  null, '{"name": "Loro"}');
select tests.act_as_operator();
insert into project_members (project_id, user_id) select project, tests.uid('bruno') from ids
on conflict do nothing;
insert into agents (account_id, name) values (tests.account('Alfa'), 'Costruttore');

create function pg_temp.project() returns uuid language sql stable as $$ select project from ids $$;
create function pg_temp.task(p_name text) returns uuid language sql stable as $$
  select id from tasks where name = p_name $$;
create function pg_temp.answer(p_content text, p_action jsonb) returns uuid language sql volatile as $$
  insert into office_brain_messages (account_id, user_id, project_id, role, content, actions)
  values (tests.account('Alfa'), tests.uid('alice'), pg_temp.project(), 'assistant', p_content,
          jsonb_build_array(p_action))
  returning id $$;
create function pg_temp.apply(p_content text) returns text language sql stable as $$
  select format('select office_brain_apply_task_proposal(%L, 0)',
                (select id from office_brain_messages where content = p_content)) $$;
create function pg_temp.comments() returns text language sql stable as $$
  select coalesce(string_agg(content, ' | ' order by created_at, content), 'none') from task_comments
  where task_id = pg_temp.task('Tetto') $$;

select pg_temp.answer('Aggiungi', jsonb_build_object('type', 'assign_task', 'projectId', pg_temp.project(),
  'taskId', pg_temp.task('Tetto'), 'assigneeIds', jsonb_build_array(tests.uid('bruno')),
  'agentIds', (select jsonb_agg(id) from agents where name = 'Costruttore'), 'reason', 'Bruno conosce il tetto.'));
select pg_temp.answer('Commenta', jsonb_build_object('type', 'comment_task', 'projectId', pg_temp.project(),
  'taskId', pg_temp.task('Tetto'), 'content', 'Usa le tegole rosse.'));
select pg_temp.answer('Nessuno', jsonb_build_object('type', 'assign_task', 'projectId', pg_temp.project(),
  'taskId', pg_temp.task('Tetto'), 'assigneeIds', '[]'::jsonb, 'agentIds', '[]'::jsonb, 'reason', 'Chi?'));
select pg_temp.answer('Altrui', jsonb_build_object('type', 'comment_task', 'projectId', pg_temp.project(),
  'taskId', pg_temp.task('Loro'), 'content', 'Entro.'));
select pg_temp.answer('Fuori progetto', jsonb_build_object('type', 'comment_task', 'projectId', gen_random_uuid(),
  'taskId', pg_temp.task('Tetto'), 'content', 'Sposto.'));
select pg_temp.answer('Missione', jsonb_build_object('type', 'mission', 'projectId', pg_temp.project(), 'goal', 'Segui'));

-- New collaborators ---------------------------------------------------------------------

select tests.allowed('alice', pg_temp.apply('Aggiungi'), 'alice adds the proposed collaborators');
select is((select string_agg(u.name, ',') from task_assignees a
           join (values (tests.uid('bruno'), 'bruno')) u(id, name) on u.id = a.user_id
           where a.task_id = pg_temp.task('Tetto')), 'bruno', 'bruno is now on the task');
select is((select count(*)::int from task_agent_assignees where task_id = pg_temp.task('Tetto')), 1,
  'and so is the agent');
select is(pg_temp.comments(), 'Bruno conosce il tetto.', 'the reason is published in the task');
select is((select (result ->> 'commentId')::uuid from office_brain_action_results r
           join office_brain_messages m on m.id = r.message_id where m.content = 'Aggiungi'),
  (select id from task_comments where content = 'Bruno conosce il tetto.'), 'the result names the comment');
select is((select count(*)::int from notifications where recipient_user_id = tests.uid('bruno')
           and type = 'task_assigned'), 1, 'bruno is told he was added');

select tests.allowed('alice', pg_temp.apply('Aggiungi'), 'a second apply answers');
select is(pg_temp.comments(), 'Bruno conosce il tetto.', 'and publishes nothing more');

-- A published solution -------------------------------------------------------------------

select tests.allowed('alice', pg_temp.apply('Commenta'), 'alice publishes the solution');
select is(pg_temp.comments(), 'Bruno conosce il tetto. | Usa le tegole rosse.', 'the solution is a comment in the task');
select is((select result ->> 'message' from office_brain_action_results r
           join office_brain_messages m on m.id = r.message_id where m.content = 'Commenta'),
  'Soluzione pubblicata in Tetto.', 'the result says where it went');

-- Refusals --------------------------------------------------------------------------------

select tests.refused('alice', pg_temp.apply('Nessuno'), 'AG018', 'Indica almeno un collaboratore.',
  'an assignment naming nobody is refused');
select tests.refused('alice', pg_temp.apply('Altrui'), 'TK001', 'Task non trovato.',
  'a task of another account is not found');
select tests.refused('alice', pg_temp.apply('Fuori progetto'), 'TK001', 'Task non trovato.',
  'a task outside the proposal''s project is not found');
select tests.refused('alice', pg_temp.apply('Missione'), 'AG010', 'Proposta di task non trovata.',
  'a mission is not a task proposal');
select tests.refused('bruno', pg_temp.apply('Commenta'), 'AG010', 'Messaggio non trovato.',
  'nobody applies another user''s answer');
select is((select count(*)::int from office_brain_action_results r join office_brain_messages m on m.id = r.message_id
           where m.content in ('Nessuno', 'Altrui', 'Fuori progetto')), 0, 'a refused apply stores nothing');

select * from finish();
rollback;
