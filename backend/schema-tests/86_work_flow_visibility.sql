-- The floor's work flow hears the inserts of nine tables on one channel: every
-- one of them is published, and a row reaches only those who may read it — a
-- notification or a persona line its own person, a project's messages its
-- members, and another account nothing.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'dan');

select is(
  (select array_agg(tablename::text order by tablename) from pg_publication_tables
   where pubname = 'supabase_realtime' and schemaname = 'public'
     and tablename in ('task_activity_events', 'task_agent_assignees', 'task_comments', 'ai_messages',
                       'project_messages', 'office_brain_messages', 'office_brain_requests',
                       'office_brain_alerts', 'notifications')),
  array['ai_messages', 'notifications', 'office_brain_alerts', 'office_brain_messages', 'office_brain_requests',
        'project_messages', 'task_activity_events', 'task_agent_assignees', 'task_comments'],
  'all nine tables of the work flow reach the change stream');

insert into projects (id, account_id, user_id, name)
values ('00000000-0000-0000-0000-0000000000a1', tests.account('Alfa'), tests.uid('alice'), 'Alice alone');
insert into project_members (project_id, user_id, role)
values ('00000000-0000-0000-0000-0000000000a1', tests.uid('alice'), 'owner')
on conflict do nothing;
insert into project_messages (project_id, user_id, content)
values ('00000000-0000-0000-0000-0000000000a1', tests.uid('alice'), 'Una nota per me');
insert into notifications (account_id, recipient_user_id, type, title)
values (tests.account('Alfa'), tests.uid('alice'), 'mention', 'Per Alice');
insert into office_brain_messages (account_id, user_id, role, content)
values (tests.account('Alfa'), tests.uid('alice'), 'assistant', 'Ciao Alice');
insert into office_brain_alerts (account_id, user_id, key)
values (tests.account('Alfa'), tests.uid('alice'), 'due-soon');

create function pg_temp.seen(p_who text, p_table text) returns integer language sql as $$
  select tests.read_as(p_who, format('select count(*)::text from %I', p_table))::integer $$;

select results_eq(
  $$ select who, t, pg_temp.seen(who, t) from (values ('alice'), ('bob'), ('dan')) w (who),
       unnest(array['notifications', 'office_brain_messages', 'office_brain_alerts', 'project_messages']) t
     order by 1, 2 $$,
  $$ values ('alice', 'notifications', 1), ('alice', 'office_brain_alerts', 1), ('alice', 'office_brain_messages', 1),
            ('alice', 'project_messages', 1),
            ('bob', 'notifications', 0), ('bob', 'office_brain_alerts', 0), ('bob', 'office_brain_messages', 0),
            ('bob', 'project_messages', 0),
            ('dan', 'notifications', 0), ('dan', 'office_brain_alerts', 0), ('dan', 'office_brain_messages', 0),
            ('dan', 'project_messages', 0) $$,
  'a colleague of the same account and another account see none of what is for alice');

select * from finish();
rollback;
