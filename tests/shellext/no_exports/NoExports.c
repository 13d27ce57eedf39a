/* A loadable library that is no component server. */
int norvoTestNoExports(void)
{
    return 0;
}
